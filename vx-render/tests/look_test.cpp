// Look chains: the simple and the general form, cards, rings, stacking and
// time switches, and a look drawn by the real ffmpeg over a generated clip.

#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "vx_render/captions.hpp"
#include "vx_render/framing.hpp"
#include "vx_render/look.hpp"

namespace look_test {

namespace video = vx_render::video;
namespace mt = vx_media::testing;
namespace fs = std::filesystem;

video::Look plain() {
  video::Look k;
  k.back = "/l/back.png";
  k.front = "/l/front.png";
  k.person_mask = "/l/matte.mp4";
  k.width = 1080;
  k.height = 1920;
  return k;
}

TEST(Look, SimpleFormAndTheSwitchToTheGeneralOne) {
  auto k = plain();
  EXPECT_EQ(k.chain(),
            ",split[lk_a][lk_b];movie=filename='/l/back.png',setpts=PTS-STARTPTS[lk_back];[lk_a]["
            "lk_back]overlay=x=0:y=0:eof_action=pass:format=auto[lk_bg];movie=filename='/l/"
            "matte.mp4',format=gray,setpts=PTS-STARTPTS[lk_m];[lk_b]format=rgba,colorchannelmixer="
            "rr=1.0000:gg=1.0000:bb=1.0000[lk_d];[lk_d][lk_m]alphamerge[lk_p];[lk_bg][lk_p]overlay="
            "x=0:y=0:eof_action=pass:format=auto[lk_c];movie=filename='/l/front.png',setpts=PTS-"
            "STARTPTS[lk_front];[lk_c][lk_front]overlay=x=0:y=0:eof_action=pass:format=auto");
  k.blur_spans = {{1, 2}};
  k.blur_sigma = 8;
  const auto general = k.chain();
  EXPECT_EQ(general.rfind(",split=2[lk_a][lk_b];[lk_a]split[lk_a0][lk_a1];[lk_a1]gblur=sigma=8.00:"
                          "steps=3[lk_ab];[lk_a0][lk_ab]overlay=x=0:y=0:enable='between(t,1.0000,2."
                          "0000)'[lk_a2];movie=filename='/l/back.png',setpts=PTS-STARTPTS[lk_back];"
                          "[lk_a2][lk_back]",
                          0),
            0u)
      << general;
}

TEST(Look, CardsRingsAndStacks) {
  video::Look k = plain();
  k.person_mask.reset();
  k.ring = video::LookRing{{{0, 1}}, 1, {255, 16, 0}};  // ignored without a matte
  k.cards = {{"/l/c0.pgm", 0, 1, 10, 20, 100, 200, 360}, {"/l/c1.pgm", 1, 2, 10, 20, 100, 200, 90}};
  const auto text = k.chain();
  EXPECT_EQ(text.rfind(",split=3[lk_a][lk_c0][lk_c1];", 0), 0u) << text;
  EXPECT_NE(text.find("alphamerge[lk_cp0];[lk_bg][lk_cp0]overlay=x=10:y=20:"), std::string::npos);
  EXPECT_NE(text.find("alphamerge,rotate=a=1.57079633:ow=200:oh=100:c=none[lk_cp1];[lk_k0][lk_cp1]"
                      "overlay=x=-40:y=70:"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("lk_rc"), std::string::npos);
  EXPECT_EQ(text.find("colorchannelmixer"), std::string::npos);

  video::Look ringed = plain();
  ringed.ring = video::LookRing{{{0, 1}}, 1, {255, 16, 0}};
  const auto r = ringed.chain();
  EXPECT_EQ(r.rfind(",split=3[lk_a][lk_b][lk_rc];", 0), 0u);
  EXPECT_NE(r.find("scale=270:480:flags=area,gblur=sigma=0.60,"), std::string::npos);
  EXPECT_NE(r.find("drawbox=c=0xFF1000:t=fill"), std::string::npos);

  video::Look top = plain();
  video::Look second = plain();
  second.spans = {{2, 3}};
  top.stack = {second, plain()};
  const auto stacked = top.chain();
  const auto one = video::look_part(second, 1);
  EXPECT_EQ(one.rfind(",split[lg1_p][lg1_l];[lg1_l]split[lk1_a][lk1_b];", 0), 0u) << one;
  EXPECT_TRUE(
      one.ends_with("[lg1_o];[lg1_p][lg1_o]overlay=x=0:y=0:format=auto:enable='between(t,2."
                    "0000,3.0000)'"));
  EXPECT_NE(stacked.find(one), std::string::npos);
  EXPECT_NE(stacked.find("[lk2_a]"), std::string::npos);
}

// A red background and a matte that keeps the clip's left half: the right
// half turns red, the left half stays the clip's. Captions ride on top.
TEST(Look, DrawnByTheRealFfmpegBeforeTheCaptions) {
  mt::TempDir dir;
  const fs::path back = mt::make_media(
      dir / "back.png", {"-f", "lavfi", "-i", "color=c=red:s=64x48", "-frames:v", "1"});
  const fs::path front = mt::make_media(
      dir / "front.png",
      {"-f", "lavfi", "-i", "color=c=black@0:s=64x48,format=rgba", "-frames:v", "1"});
  const fs::path matte =
      mt::make_media(dir / "matte.mp4",
                     {"-f", "lavfi", "-i", "color=c=white:s=32x48:r=30:d=1", "-vf",
                      "pad=64:48:0:0:black", "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"});
  mt::write_file(dir / "empty.ass",
                 "[Script Info]\nScriptType: v4.00+\nPlayResX: 64\nPlayResY: 48\n\n[Events]\n"
                 "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
                 "Text\n");
  video::Look k;
  k.back = back;
  k.front = front;
  k.person_mask = matte;
  k.width = 64;
  k.height = 48;
  video::Subtitles s;
  s.ass = dir / "empty.ass";
  s.fonts = "/usr/share/fonts/truetype/dejavu";
  s.look = k;
  const fs::path out = dir / "frame.rgb";
  ASSERT_EQ(mt::run_program({"/usr/bin/ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                             "color=c=0x808080:s=64x48:r=30:d=1", "-filter_complex",
                             "[0:v]null" + s.chain() + ",format=rgb24[o]", "-map", "[o]",
                             "-frames:v", "1", "-f", "rawvideo", out.string()}),
            0);
  const std::string px = mt::read_file(out);
  ASSERT_EQ(px.size(), 64u * 48u * 3u);
  auto red = [&](int x, int y) { return static_cast<unsigned char>(px[(y * 64 + x) * 3]); };
  auto green = [&](int x, int y) { return static_cast<unsigned char>(px[(y * 64 + x) * 3 + 1]); };
  EXPECT_NEAR(red(8, 24), 128, 8);
  EXPECT_NEAR(green(8, 24), 128, 8);
  EXPECT_GT(red(56, 24), 230);
  EXPECT_LT(green(56, 24), 25);
}

}  // namespace look_test
