// Caption text in a render graph: burned in place, behind the speaker, as a
// moved box, with pictures.

#include <gtest/gtest.h>

#include "vx_render/captions.hpp"

namespace captions_test {

namespace video = vx_render::video;

video::Subtitles plain() {
  video::Subtitles s;
  s.ass = "/c/it's.ass";
  s.fonts = "/c/fonts";
  return s;
}

TEST(Captions, ChainTexts) {
  struct Case {
    std::function<void(video::Subtitles&)> change;
    std::string chain;
  } cases[] = {
      {[](auto&) {},
       ",setparams=colorspace=bt709,subtitles=filename='/c/it'\\\\\\''s.ass':fontsdir='/c/fonts'"},
      {[](auto& s) { s.placement = video::CaptionPlacement::NotDrawn; }, ""},
      {[](auto& s) {
         s.pictures = {{"/c/e.png", 10, 20, 1, 0.5, 1.25}};
       },
       ",setparams=colorspace=bt709,subtitles=filename='/c/it'\\\\\\''s.ass':fontsdir='/c/fonts'"
       "[im_c0];movie=filename='/c/e.png',scale=2:2:flags=lanczos,format=rgba[im_p0];[im_c0][im_"
       "p0]overlay=x=10:y=20:format=auto:enable='between(t,0.5000,1.2500)'"},
  };
  for (const auto& c : cases) {
    auto s = plain();
    c.change(s);
    EXPECT_EQ(s.chain(), c.chain);
  }
}

TEST(Captions, BehindTheSpeakerTrimsTheMatteToTheRender) {
  auto s = plain();
  s.behind_ass = "/c/behind.ass";
  s.matte = "/c/matte.mkv";
  s.duration_ms = 5;
  const std::string chain = s.chain();
  EXPECT_TRUE(chain.starts_with(",format=yuv420p,split[bh_a][bh_b];")) << chain;
  EXPECT_NE(chain.find("movie=filename='/c/matte.mkv',format=gray,trim=end=0.005,"),
            std::string::npos);
  EXPECT_TRUE(
      chain.ends_with("format=yuv420,setparams=colorspace=bt709,subtitles=filename='/c/"
                      "it'\\\\\\''s.ass':fontsdir='/c/fonts'"));
}

TEST(Captions, ABoxIsCutOutAndPlacedAtItsCentre) {
  auto s = plain();
  s.placement = video::CaptionPlacement::Box;
  s.crop_x = 100;
  s.crop_y = 1500;
  s.crop_width = 881;
  s.crop_height = 201;
  s.centre_x = 540;
  s.centre_y = 300;
  const std::string chain = s.chain();
  EXPECT_TRUE(chain.starts_with(",split[cp_a][cp_b];[cp_b]format=rgb24,split[cp_k][cp_w];"))
      << chain;
  // 881 × 201 scaled by 1 gives the even 882 × 202 (halves rounded away from 0).
  EXPECT_TRUE(
      chain.ends_with(",crop=881:201:100:1500,scale=882:202:flags=lanczos[cp_l];[cp_a][cp_"
                      "l]overlay=x=99:y=199:format=auto"))
      << chain;
  s.rotation = 90;
  EXPECT_NE(s.chain().find(",rotate=a=1.57079633:ow=204:oh=884:c=none[cp_l]"), std::string::npos)
      << s.chain();
}

}  // namespace captions_test
