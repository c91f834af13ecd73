// The AAC priming check on MP4 files that ffmpeg writes, and on copies with
// one field changed.

#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "vx_render/priming.hpp"

namespace priming_test {

namespace video = vx_render::video;
namespace mt = vx_media::testing;

std::filesystem::path make_mp4(const mt::TempDir& dir, const std::string& name,
                               std::vector<std::string> extra) {
  std::vector<std::string> args{"-f",   "lavfi",   "-i",   "testsrc2=s=64x64:r=30:d=10",
                                "-f",   "lavfi",   "-i",   "sine=f=440:r=48000:d=10",
                                "-c:v", "libx264", "-c:a", "aac"};
  args.insert(args.end(), extra.begin(), extra.end());
  return mt::make_media(dir / name, args);
}

// The offset of the body of the n-th box of this type (counting from 0).
std::size_t body_of(const std::string& bytes, const char* type, int n) {
  std::size_t at = 0;
  for (int i = 0; i <= n; ++i) at = bytes.find(type, i ? at + 1 : 0);
  EXPECT_NE(at, std::string::npos) << type;
  return at + 4;
}

void put_be32(std::string& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

TEST(Mp4AudioCheck, RealFiles) {
  mt::TempDir dir;
  auto good = make_mp4(dir, "good.mp4", {"-movie_timescale", "48000"});
  EXPECT_EQ(video::mp4_audio_check(good), 480000u);

  auto millis = make_mp4(dir, "millis.mp4", {});
  EXPECT_EQ(video::mp4_audio_check(millis).error(),
            "movie timescale 1000, expected 48000 (sample-exact edit list)");

  auto silent = make_mp4(dir, "silent.mp4", {"-an", "-movie_timescale", "48000"});
  EXPECT_EQ(video::mp4_audio_check(silent).error(), "no audio track");

  EXPECT_EQ(video::mp4_audio_check(dir / "missing.mp4").error(),
            "No such file or directory (os error 2)");
}

TEST(Mp4AudioCheck, ChangedFields) {
  mt::TempDir dir;
  const std::string good = mt::read_file(make_mp4(dir, "good.mp4", {"-movie_timescale", "48000"}));
  // The audio track is the second; its edit list the second "elst".
  const std::size_t elst = body_of(good, "elst", 1), sgpd = body_of(good, "sgpd", 0);
  const std::size_t mvhd = body_of(good, "mvhd", 0);
  struct Case {
    const char* what;
    std::function<void(std::string&)> change;
    std::string error;
  } cases[] = {
      {"truncated before the movie box", [](std::string& b) { b.resize(b.find("moov") - 4); },
       "no moov box"},
      {"media time 0", [&](std::string& b) { put_be32(b, elst + 12, 0); },
       "the edit list doesn't skip the AAC priming"},
      {"media time -1", [&](std::string& b) { put_be32(b, elst + 12, 0xffffffff); },
       "the edit list doesn't skip the AAC priming"},
      {"two entries before a wrong timescale",
       [&](std::string& b) {
         put_be32(b, elst + 4, 2);
         put_be32(b, mvhd + 12, 1000);
       },
       "audio edit list has 2 entries, expected 1"},
      {"no roll group", [&](std::string& b) { b.replace(sgpd - 4, 4, "free"); },
       "no AAC roll sample group (Apple players would trim the priming twice)"},
      {"no edit list", [&](std::string& b) { b.replace(elst - 4, 4, "free"); },
       "audio track has no edit list (encoder priming would play)"},
  };
  for (const auto& c : cases) {
    std::string bytes = good;
    c.change(bytes);
    auto path = dir / "changed.mp4";
    mt::write_file(path, bytes);
    auto r = video::mp4_audio_check(path);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
  }
}

TEST(Mp4AudioCheck, ReadsBoxHeadersAndTheMovieBoxOnly) {
  mt::TempDir dir;
  auto path = make_mp4(dir, "good.mp4", {"-movie_timescale", "48000"});
  const std::string bytes = mt::read_file(path);
  std::uint64_t read_total = 0;
  video::Mp4Reader counting =
      [&](std::uint64_t offset, std::size_t length) -> std::expected<std::string, std::error_code> {
    std::string part = offset < bytes.size() ? bytes.substr(offset, length) : std::string();
    read_total += part.size();
    return part;
  };
  EXPECT_EQ(video::mp4_audio_check(counting, bytes.size()), 480000u);
  // The movie box comes last; four top-level box headers of 16 bytes before.
  const std::size_t moov = bytes.size() - (bytes.find("moov") - 4);
  EXPECT_LE(read_total, moov + 4 * 16);
  EXPECT_LT(read_total, bytes.size() / 4);
}

TEST(Mp4Boxes, SizesAndStops) {
  // Inside a container a size-0 box runs to the container's end.
  std::vector<std::uint8_t> b = {0, 0, 0, 12,  'a', 'a', 'a', 'a', 1, 2, 3, 4, 0,
                                 0, 0, 0, 'z', 'e', 'r', 'o', 9,   9, 9, 9, 9};
  auto boxes = video::mp4_boxes(b, 0, 24);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].body, 20u);
  EXPECT_EQ(boxes[1].end, 24u);
  // 64-bit size: header of 16 bytes.
  std::vector<std::uint8_t> big = {0, 0, 0, 1, 'b', 'i', 'g', ' ', 0, 0, 0, 0, 0, 0, 0, 18, 7, 7};
  boxes = video::mp4_boxes(big, 0, big.size());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].body, 16u);
  // A size below the header, or past the end, stops the listing.
  std::vector<std::uint8_t> bad = {0, 0, 0, 4, 'b', 'a', 'd', ' ', 0, 0, 0, 99, 'l', 'o', 'n', 'g'};
  EXPECT_TRUE(video::mp4_boxes(bad, 0, bad.size()).empty());
  EXPECT_TRUE(video::mp4_boxes(bad, 8, bad.size()).empty());
}

}  // namespace priming_test
