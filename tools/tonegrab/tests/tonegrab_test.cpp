#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "child.hpp"

namespace tonegrab_test {

namespace fs = std::filesystem;

fs::path beside_me(const char* name) {
  std::array<char, 4096> self{};
  ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  return fs::path(std::string(self.data(), static_cast<std::size_t>(n))).parent_path() / name;
}

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

Ran run(std::vector<std::string> argv) {
  auto child = tonegrab::Child::start(argv);
  EXPECT_TRUE(child.has_value()) << argv[0];
  Ran ran;
  if (!child) return ran;
  std::vector<unsigned char> out;
  child->read_out(out, std::numeric_limits<std::size_t>::max(), ran.err);
  ran.status = child->finish(ran.err);
  ran.out.assign(out.begin(), out.end());
  return ran;
}

Ran tonegrab(std::vector<std::string> args) {
  args.insert(args.begin(), beside_me("tonegrab").string());
  return run(std::move(args));
}

void make_clip(const fs::path& out, std::vector<std::string> args) {
  args.insert(args.begin(), {beside_me("ffmpeg").string(), "-v", "error", "-y"});
  args.push_back(out.string());
  Ran ran = run(args);
  ASSERT_EQ(ran.status, 0) << ran.err;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A grid clip of `frames` frames: cell column k, row j and frame f carry the
// colour (k, j, f) / (n - 1), so that the measured table reads back the
// identity where no tone mapping happens.
void make_grid(const fs::path& out, int n, int side, int frames, bool hlg) {
  fs::path raw = out;
  raw += ".rgb";
  {
    std::ofstream file(raw, std::ios::binary);
    for (int f = 0; f < frames; ++f) {
      for (int y = 0; y < n * side; ++y) {
        for (int x = 0; x < n * side; ++x) {
          int level = std::min(f, n - 1);
          char px[3] = {static_cast<char>((x / side) * 255 / (n - 1)),
                        static_cast<char>((y / side) * 255 / (n - 1)),
                        static_cast<char>(level * 255 / (n - 1))};
          file.write(px, 3);
        }
      }
    }
  }
  std::string size = std::to_string(n * side) + "x" + std::to_string(n * side);
  std::vector<std::string> args = {"-f", "rawvideo", "-pix_fmt", "rgb24", "-s",
                                   size, "-r",       "25",       "-i",    raw.string()};
  if (hlg) {
    args.insert(args.end(),
                {"-vf", "scale=out_color_matrix=bt2020:out_range=tv,format=yuv444p10le", "-c:v",
                 "libx265", "-x265-params", "log-level=error:lossless=1", "-colorspace", "bt2020nc",
                 "-color_primaries", "bt2020", "-color_trc", "arib-std-b67"});
  } else {
    args.insert(args.end(), {"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv444p",
                             "-c:v", "libx264", "-qp", "0", "-colorspace", "bt709",
                             "-color_primaries", "bt709", "-color_trc", "bt709"});
  }
  make_clip(out, args);
}

std::vector<std::array<double, 3>> cube_rows(const std::string& text,
                                             std::vector<std::string>& head) {
  std::istringstream in(text);
  std::string line;
  std::vector<std::array<double, 3>> rows;
  while (std::getline(in, line)) {
    if (head.size() < 3) {
      head.push_back(line);
      continue;
    }
    std::array<double, 3> v{};
    std::istringstream(line) >> v[0] >> v[1] >> v[2];
    rows.push_back(v);
  }
  return rows;
}

class TonegrabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vantrel-tonegrab-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(TonegrabTest, LutOfAnSdrGridReadsBackItsColoursInColumnRowFrameOrder) {
  fs::path grid = dir_ / "grid.mp4";
  make_grid(grid, 2, 16, 2, false);
  fs::path cube = dir_ / "out.cube";
  Ran ran = tonegrab({"lut", grid.string(), "2", "16", cube.string()});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "");
  std::string text = slurp(cube);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  ASSERT_EQ(text.back(), '\n');
  std::vector<std::string> head;
  auto rows = cube_rows(text, head);
  EXPECT_EQ(head,
            (std::vector<std::string>{"LUT_3D_SIZE 2", "DOMAIN_MIN 0 0 0", "DOMAIN_MAX 1 1 1"}));
  ASSERT_EQ(rows.size(), 8u);
  for (int f = 0; f < 2; ++f) {
    for (int j = 0; j < 2; ++j) {
      for (int k = 0; k < 2; ++k) {
        const auto& row = rows[static_cast<std::size_t>(f * 4 + j * 2 + k)];
        EXPECT_NEAR(row[0], k, 0.01) << f << j << k;
        EXPECT_NEAR(row[1], j, 0.01) << f << j << k;
        EXPECT_NEAR(row[2], f, 0.01) << f << j << k;
      }
    }
  }
}

TEST_F(TonegrabTest, LutOfAnHlgGridIsToneMappedIntoTheUnitCube) {
  fs::path grid = dir_ / "grid.mp4";
  make_grid(grid, 3, 8, 3, true);
  fs::path cube = dir_ / "out.cube";
  Ran ran = tonegrab({"lut", grid.string(), "3", "8", cube.string()});
  ASSERT_EQ(ran.status, 0) << ran.err;
  std::vector<std::string> head;
  auto rows = cube_rows(slurp(cube), head);
  ASSERT_EQ(rows.size(), 27u);
  for (const auto& row : rows) {
    for (double v : row) {
      EXPECT_GE(v, 0.0);
      EXPECT_LE(v, 1.0);
    }
  }
  // Black stays black, and more red in makes more red out along a row.
  EXPECT_NEAR(rows[0][0] + rows[0][1] + rows[0][2], 0.0, 0.01);
  EXPECT_LT(rows[0][0], rows[1][0]);
  EXPECT_LT(rows[1][0], rows[2][0]);
  // The HLG reading is not the identity the same grid gives in SDR.
  double farthest = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double in[3] = {static_cast<double>(i % 3) / 2, static_cast<double>(i / 3 % 3) / 2,
                          static_cast<double>(i / 9) / 2};
    for (int c = 0; c < 3; ++c) farthest = std::max(farthest, std::abs(rows[i][c] - in[c]));
  }
  EXPECT_GT(farthest, 0.05);
}

TEST_F(TonegrabTest, LutWithMoreFramesThanCellsFailsAfterReadingAllAndWritesNothing) {
  fs::path grid = dir_ / "grid.mp4";
  make_grid(grid, 2, 16, 3, false);
  fs::path cube = dir_ / "out.cube";
  Ran ran = tonegrab({"lut", grid.string(), "2", "16", cube.string()});
  EXPECT_EQ(ran.status, 1);
  EXPECT_TRUE(ran.err.starts_with("read 3 of 2 frames: ")) << ran.err;
  EXPECT_EQ(ran.err.find('\n'), ran.err.size() - 1);
  EXPECT_FALSE(fs::exists(cube));
}

TEST_F(TonegrabTest, FrameWritesPackedRgbAndPrintsTheSize) {
  struct Case {
    const char* name;
    std::vector<std::string> tags;
    std::string pix_fmt;
    std::string codec;
  };
  // 0x4080C0 in both: the SDR reading keeps it, the HLG reading keeps a
  // grey a grey and lands within the SDR range.
  const std::vector<Case> cases = {
      {"sdr.mp4",
       {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"},
       "yuv444p",
       "libx264"},
      {"hlg.mp4",
       {"-colorspace", "bt2020nc", "-color_primaries", "bt2020", "-color_trc", "arib-std-b67"},
       "yuv420p10le",
       "libx265"},
  };
  for (const Case& c : cases) {
    fs::path clip = dir_ / c.name;
    std::vector<std::string> args = {"-f",
                                     "lavfi",
                                     "-i",
                                     "color=c=0x4080C0:s=64x48:r=25:d=1",
                                     "-vf",
                                     std::string("scale=out_color_matrix=") +
                                         (c.codec == "libx265" ? "bt2020" : "bt709") +
                                         ":out_range=tv,format=" + c.pix_fmt,
                                     "-c:v",
                                     c.codec};
    if (c.codec == "libx265") args.insert(args.end(), {"-x265-params", "log-level=error"});
    args.insert(args.end(), c.tags.begin(), c.tags.end());
    make_clip(clip, args);
    fs::path out = dir_ / (std::string(c.name) + ".rgb");
    Ran ran = tonegrab({"frame", clip.string(), "0", out.string(), "ignored"});
    ASSERT_EQ(ran.status, 0) << c.name << ran.err;
    EXPECT_EQ(ran.out, "64 48\n") << c.name;
    std::string bytes = slurp(out);
    ASSERT_EQ(bytes.size(), 64u * 48u * 3u) << c.name;
    int r = static_cast<unsigned char>(bytes[0]);
    int g = static_cast<unsigned char>(bytes[1]);
    int b = static_cast<unsigned char>(bytes[2]);
    if (c.codec == "libx264") {
      EXPECT_NEAR(r, 0x40, 3);
      EXPECT_NEAR(g, 0x80, 3);
      EXPECT_NEAR(b, 0xC0, 3);
    } else {
      EXPECT_LT(r, g);
      EXPECT_LT(g, b);
      EXPECT_GT(b, 0);
    }
  }
}

TEST_F(TonegrabTest, FrameTakesThePictureWithinATenthOfAMillisecondAndNoneAfterTheLast) {
  fs::path clip = dir_ / "clip.mp4";
  make_clip(clip, {"-f", "lavfi", "-i", "testsrc2=s=32x24:r=25:d=1", "-pix_fmt", "yuv420p"});
  fs::path out = dir_ / "out.rgb";
  // The last picture is at 0.96 s.
  EXPECT_EQ(tonegrab({"frame", clip.string(), "0.96005", out.string(), "-"}).status, 0);
  EXPECT_TRUE(fs::exists(out));
  fs::remove(out);
  Ran late = tonegrab({"frame", clip.string(), "0.9602", out.string(), "-"});
  EXPECT_EQ(late.status, 1);
  EXPECT_EQ(late.err, "no frame at 0.9602 s\n");
  EXPECT_EQ(tonegrab({"frame", clip.string(), "12", out.string(), "-"}).err,
            "no frame at 12.0 s\n");
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(TonegrabTest, FrameReplacesItsOutputWholeInsteadOfWritingIntoIt) {
  fs::path clip = dir_ / "clip.mp4";
  make_clip(clip, {"-f", "lavfi", "-i", "testsrc2=s=32x24:r=25:d=1", "-pix_fmt", "yuv420p"});
  // A second name for the old file shows whether the old file was written
  // into or replaced.
  fs::path out = dir_ / "out.rgb";
  fs::path other = dir_ / "other.rgb";
  std::ofstream(out) << "earlier picture";
  fs::create_hard_link(out, other);
  Ran ran = tonegrab({"frame", clip.string(), "0", out.string(), "-"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(slurp(out).size(), 32u * 24u * 3u);
  EXPECT_TRUE(slurp(other) == "earlier picture") << "the old file was written into";
  EXPECT_FALSE(fs::exists(dir_ / "out.rgb.part"));
}

TEST_F(TonegrabTest, ArgumentsAreCheckedAfterTheVideoIsOpened) {
  fs::path clip = dir_ / "clip.mp4";
  make_clip(clip, {"-f", "lavfi", "-i", "testsrc2=s=32x24:r=25:d=2", "-pix_fmt", "yuv420p"});
  const std::string v = clip.string();
  const std::string missing = (dir_ / "missing.mp4").string();
  const std::string out = (dir_ / "out").string();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"lut", v, "2"},
       "usage: tonegrab lut <grid.mov> <N> <P> <out.cube> | frame <video> <seconds> <out.rgb>\n"},
      {{"lut", v, "2", "16"}, "lut: bad arguments\n"},
      {{"lut", v, "2x", "16", out}, "lut: bad arguments\n"},
      {{"lut", v, "2", " 16", out}, "lut: bad arguments\n"},
      {{"nope", missing, "1", out}, "no picture in " + missing + "\n"},
      {{"nope", v, "1", out}, "unknown command nope\n"},
      {{"Frame", v, "1", out}, "unknown command Frame\n"},
      {{"frame", v, "2,5", out}, "frame: bad time\n"},
      {{"frame", v, " 2", out}, "frame: bad time\n"},
      {{"frame", v, "", out}, "frame: bad time\n"},
      {{"frame", v, "1.5e0", out}, ""},
  };
  for (const Case& c : cases) {
    Ran ran = tonegrab(c.args);
    EXPECT_EQ(ran.err, c.err) << c.args[0] << " " << c.args[2];
    EXPECT_EQ(ran.status, c.err.empty() ? 0 : 1) << c.args[0] << " " << c.args[2];
  }
}

TEST(TonegrabNumbers, IntegersAndTimesFollowTheirSyntax) {
  EXPECT_EQ(tonegrab::read_integer("+16"), 16);
  EXPECT_EQ(tonegrab::read_integer("-9223372036854775808"),
            std::numeric_limits<std::int64_t>::min());
  for (const char* bad : {"", "+", "+-1", "1 ", "9223372036854775808", "0x10", "1e3"}) {
    EXPECT_FALSE(tonegrab::read_integer(bad).has_value()) << bad;
  }
  EXPECT_EQ(tonegrab::seconds_text(12), "12.0");
  EXPECT_EQ(tonegrab::seconds_text(0.1), "0.1");
  EXPECT_EQ(tonegrab::seconds_text(1e300), "1e+300");
}

}  // namespace tonegrab_test
