// The caption layer: pass chains on plain backgrounds, the two-background
// matte, and a transparent ProRes 4444 layer written by the real ffmpeg.

#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "vx_render/caption_layer.hpp"

namespace caption_layer_test {

namespace video = vx_render::video;
namespace mt = vx_media::testing;
namespace fs = std::filesystem;

video::CaptionPasses passes_of(const video::Subtitles& s) {
  video::CaptionPasses d;
  d.width = 320;
  d.height = 180;
  d.duration = 1;
  d.passes = {s};
  return d;
}

TEST(CaptionLayer, PassChainsCarryTheirTag) {
  video::Subtitles s;
  s.ass = "/c/a.ass";
  s.fonts = "/f";
  auto d = passes_of(s);
  EXPECT_EQ(video::caption_pass_chain(d, "black", "k"),
            "color=c=black:s=320x180:r=30/1:d=1.000000,format=rgb24,setparams=colorspace=bt709,"
            "subtitles=filename='/c/a.ass':fontsdir='/f',format=rgb24");
  d.offset = 512;
  d.select = "eq(n\\,3)";
  d.passes[0].placement = video::CaptionPlacement::Box;
  d.passes[0].crop_width = 100;
  d.passes[0].crop_height = 40;
  const auto tagged = video::caption_pass_chain(d, "white", "w");
  EXPECT_EQ(tagged.rfind("color=c=white:s=320x180:r=30/1:d=1.000000,format=rgb24,setpts=PTS+512,"
                         "select='eq(n\\,3)',split[wcp_a][wcp_b];",
                         0),
            0u)
      << tagged;
  EXPECT_EQ(tagged.find("[cp_"), std::string::npos);
  EXPECT_TRUE(video::caption_passes_at(d).ends_with(
      "[cl_W];[cl_B]split[cl_B1][cl_B2];[cl_W]extractplanes=g[cl_Wg];[cl_B1]extractplanes=g[cl_"
      "Bg];[cl_Wg][cl_Bg]blend=all_expr='255-(A-B)'[cl_al]"));
}

TEST(CaptionLayer, WritesATransparentLayer) {
  mt::TempDir dir;
  auto tools = mt::system_tools();
  mt::write_file(dir / "cap.ass",
                 "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 180\n\n"
                 "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
                 "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, "
                 "Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, "
                 "MarginV, Encoding\nStyle: Default,DejaVu Sans,60,&H00FFFFFF,&H00FFFFFF,"
                 "&H00000000,&H00000000,1,0,0,0,100,100,0,0,1,0,0,5,10,10,10,1\n\n"
                 "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
                 "Effect, Text\nDialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,HHHH\n");
  video::Subtitles s;
  s.ass = dir / "cap.ass";
  s.fonts = "/usr/share/fonts/truetype/dejavu";
  const fs::path out = dir / "captions.mov";
  mt::write_file(dir / "captions.mov.part.mov", "stale");
  auto done = video::caption_layer(tools, passes_of(s), out, {});
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_FALSE(fs::exists(dir / "captions.mov.part.mov"));
  EXPECT_FALSE(fs::exists(dir / "captions.graph.txt"));

  // Alpha of frame 10: none in the corner, full inside a letter's stem.
  const fs::path rgba = dir / "frame.rgba";
  ASSERT_EQ(mt::run_program({"/usr/bin/ffmpeg", "-v", "error", "-i", out.string(), "-vf",
                             "select='eq(n\\,10)',format=rgba", "-frames:v", "1", "-f", "rawvideo",
                             rgba.string()}),
            0);
  const std::string px = mt::read_file(rgba);
  ASSERT_EQ(px.size(), 320u * 180u * 4u);
  auto alpha = [&](std::size_t x, std::size_t y) {
    return static_cast<unsigned char>(px[(y * 320 + x) * 4 + 3]);
  };
  EXPECT_EQ(alpha(2, 2), 0);
  unsigned char most = 0;
  std::size_t white = 0;
  for (std::size_t x = 0; x < 320; ++x) {
    most = std::max(most, alpha(x, 90));
    if (alpha(x, 90) == 255 && static_cast<unsigned char>(px[(90 * 320 + x) * 4]) > 240) ++white;
  }
  EXPECT_EQ(most, 255);
  EXPECT_GT(white, 8u);
  const fs::path probe = dir / "probe.txt";
  ASSERT_EQ(mt::run_program({"/usr/bin/ffprobe", "-v", "error", "-show_entries",
                             "stream=codec_name,profile", "-of", "csv=p=0", "-o", probe.string(),
                             out.string()}),
            0);
  EXPECT_EQ(mt::read_file(probe), "prores,4444\n");
}

}  // namespace caption_layer_test
