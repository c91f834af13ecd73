// Filter-graph pieces as text, and file paths inside filter options read by
// the real ffmpeg: a hostile file name must open exactly that file.

#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "vx_render/color_chain.hpp"
#include "vx_render/filters.hpp"

namespace filters_test {

namespace video = vx_render::video;
namespace mt = vx_media::testing;
using vx_media::sidecar::Tool;

// A 2-point .cube that maps every colour to one colour.
void write_constant_cube(const std::filesystem::path& path, const char* rgb) {
  std::string text = "LUT_3D_SIZE 2\n";
  for (int i = 0; i < 8; ++i) text += std::string(rgb) + "\n";
  mt::write_file(path, text);
}

// The first pixel of each frame of a lavfi grey clip after `chain`, as RGB.
std::vector<std::array<int, 3>> first_pixels(const std::string& chain,
                                             const std::vector<std::filesystem::path>& files,
                                             int frames = 1) {
  auto tools = mt::system_tools();
  vx_media::sidecar::RunOptions opts;
  opts.stage = "testing";
  opts.filter_files = files;
  auto out = tools.run(Tool::Ffmpeg,
                       {"-v", "error", "-f", "lavfi", "-i",
                        "color=c=gray:s=16x16:r=10:d=" + std::to_string(frames / 10.0),
                        "-filter_complex", "[0:v]" + chain + "format=rgb24[v]", "-map", "[v]",
                        "-frames:v", std::to_string(frames), "-f", "rawvideo", "-"},
                       opts);
  EXPECT_TRUE(out) << (out ? "" : out.error().message());
  std::vector<std::array<int, 3>> px;
  if (!out) return px;
  const std::size_t frame = 16 * 16 * 3;
  for (std::size_t at = 0; at + frame <= out->stdout_bytes.size(); at += frame) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(out->stdout_bytes[at + i]); };
    px.push_back({b(0), b(1), b(2)});
  }
  return px;
}

TEST(FilterPath, EscapesForTheQuotedOption) {
  struct Case {
    const char* path;
    const char* text;
  } cases[] = {
      {"/a/plain.cube", "/a/plain.cube"},
      {"/a/it's:here", R"(/a/it'\\\''s\:here)"},
      {"/a\\b", R"(/a\\b)"},
      {"/a b\nc", "/a\\ b\\\nc"},
      {"/x,y[z];w", "/x,y[z];w"},
  };
  for (const auto& c : cases) EXPECT_EQ(video::filter_path(c.path), c.text) << c.path;
}

TEST(FilterPath, HostileNamesOpenExactlyThatFile) {
  mt::TempDir dir;
  // A decoy with a name an injected or cut-short path could reach.
  write_constant_cube(dir / "decoy.cube", "0 1 0");
  write_constant_cube(dir / "red", "0 1 0");
  const char* names[] = {
      "it's.cube",           "a:b.cube",         "c,d.cube",
      "e[f]g.cube",          "h;i.cube",         "line\nfeed.cube",
      " padded .cube",       "back\\slash.cube", "red':movie=decoy.cube",
      "red'\\:x=1.cube",     "q''uotes'.cube",   "%d %s.cube",
      "not utf-8 \xff.cube",
  };
  for (const char* name : names) {
    auto path = dir / name;
    write_constant_cube(path, "1 0 0");
    auto chain = "lut3d=file='" + video::filter_path(path) + "',";
    auto px = first_pixels(chain, {path});
    ASSERT_EQ(px.size(), 1u) << name;
    EXPECT_EQ(px[0], (std::array<int, 3>{255, 0, 0})) << name;
  }
}

TEST(BalancedJoin, SumTree) {
  struct Case {
    std::vector<std::string> terms;
    const char* out;
  } cases[] = {{{}, "0"},
               {{"a"}, "a"},
               {{"a", "b", "c"}, "(a+(b+c))"},
               {{"a", "b", "c", "d"}, "((a+b)+(c+d))"}};
  for (const auto& c : cases) EXPECT_EQ(video::balanced_join(c.terms, '+', "0"), c.out);
}

TEST(OutFrame, CoverAndCoverSize) {
  video::OutFrame centred{std::nullopt, 1080, 1920};
  EXPECT_EQ(centred.cover(":x=1", 250),
            "scale=1080:1920:force_original_aspect_ratio=increase:flags=lanczos:x=1,crop=1080:1920:"
            "(iw-1080)*250/1000:(ih-1920)/2");
  video::OutFrame low{1500, 1080, 1920};
  EXPECT_TRUE(low.cover("", 500).ends_with(":(ih-1920)*1000/1000"));

  struct Case {
    std::uint32_t w, h;
    video::OutFrame frame;
    std::pair<std::uint32_t, std::uint32_t> size;
  } cases[] = {
      {1920, 1080, {std::nullopt, 1080, 1920}, {3414, 1920}},
      {0, 0, {std::nullopt, 1, 1}, {2, 2}},
      {1080, 1920, {std::nullopt, 1080, 1920}, {1080, 1920}},
  };
  for (const auto& c : cases) EXPECT_EQ(video::cover_size(c.w, c.h, c.frame), c.size);
}

TEST(FirstSeek, OnlyWellIntoTheStreamWithoutGap) {
  vx_core::schema::media::VideoInfo v;
  v.time_base = *vx_core::time::TimeBase::from_parts(1, 1000);
  v.start_pts = 1000;
  auto plan_from = [](std::int64_t pts, std::uint32_t gap) {
    vx_core::schema::plan::EditPlan p;
    if (pts >= 0) p.keeps.push_back({{}, {}, pts, pts + 1000});
    if (gap) p.gaps.push_back({0, gap, 0});
    return p;
  };
  EXPECT_TRUE(video::first_seek(plan_from(8001, 0), v));
  EXPECT_FALSE(video::first_seek(plan_from(8000, 0), v));  // exactly 7 s in
  EXPECT_FALSE(video::first_seek(plan_from(20000, 3), v));
  EXPECT_FALSE(video::first_seek(plan_from(-1, 0), v));
}

TEST(GapChain, BlackFramesOnTheSourceClock) {
  vx_core::schema::media::VideoInfo v;
  v.width = 1920;
  v.height = 1080;
  v.time_base = *vx_core::time::TimeBase::from_parts(1, 90000);
  EXPECT_EQ(video::gap_chain("gap0", v, 30000, 1001, 4500, 12),
            "color=c=black:s=1920x1080:r=30000/1001,trim=end_frame=12,setsar=1,settb=1/90000,"
            "setpts='4500+floor(N*90090000/30000+0.5)'[gap0]");
  v.pix_fmt = "yuv420p";
  EXPECT_NE(video::gap_chain("g", v, 30, 1, 0, 1).find("trim=end_frame=1,format=yuv420p,setsar"),
            std::string::npos);
}

TEST(Originals, JoinsClipsInOutputFrames) {
  video::Originals o{{"/a.mp4", "/b.mp4"}, {"null", "scale=2:2"}, {30000, 1001}};
  EXPECT_EQ(
      o.graph(1),
      "[1:v:0]null[orig0];[2:v:0]scale=2:2[orig1];[orig0][orig1]concat=n=2:v=1:a=0,settb=1001/"
      "30000,setpts=N[src];");
}

TEST(ColorChain, Text) {
  EXPECT_EQ(video::color_chain({}, "bt709", "tv"), "");
  auto chain = video::color_chain(
      {{"/l/a.cube", {1, 2}}, {"/l/b.cube", {0, 3}}, {"/l//a.cube", {5, 6}}}, "bt709", "limited");
  EXPECT_EQ(
      chain,
      "format=yuv444p16le,scale=in_color_matrix=bt709:in_range=limited:out_range=full,format="
      "gbrpf32le,colorchannelmixer=rr=1.0039215686:gg=1.0039215686:bb=1.0039215686,"
      "lut3d=file='/l/a.cube':interp=tetrahedral:enable='(gte(t\\,0.999000)*lt(t\\,1.999000)+"
      "gte(t\\,4.999000)*lt(t\\,5.999000))',"
      "lut3d=file='/l/b.cube':interp=tetrahedral:enable='gte(t\\,-0.001000)*lt(t\\,2.999000)',"
      "colorchannelmixer=rr=0.99609375:gg=0.99609375:bb=0.99609375,scale=in_range=full:out_"
      "color_matrix=bt709:out_range=limited,format=yuv444p16le,");
  auto three = video::color_chain({{"/x", {1, 2}}, {"/x", {3, 4}}, {"/x", {5, 6}}}, "m", "r");
  EXPECT_NE(three.find("enable='(gte(t\\,0.999000)*lt(t\\,1.999000)+(gte(t\\,2.999000)*lt(t\\,3."
                       "999000)+gte(t\\,4.999000)*lt(t\\,5.999000)))'"),
            std::string::npos);
}

TEST(ColorChain, TableAppliesOnlyDuringItsSpan) {
  mt::TempDir dir;
  auto lut = dir / "blue's:grade.cube";
  write_constant_cube(lut, "0 0 1");
  // Ten frames at 10 fps; the table covers output seconds 0.3 to 0.6.
  auto chain = video::color_chain({{lut, {0.3, 0.6}}}, "bt709", "limited");
  auto px = first_pixels(chain, {lut}, 10);
  ASSERT_EQ(px.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    bool graded = i >= 3 && i < 6;
    if (graded) {
      EXPECT_LT(px[i][0], 20) << i;
      EXPECT_GT(px[i][2], 235) << i;
    } else {
      EXPECT_NEAR(px[i][0], px[i][2], 3) << i;
      EXPECT_NEAR(px[i][0], 128, 8) << i;
    }
  }
}

}  // namespace filters_test
