// The explainer's mid-screen captions and its shrink curve as the render
// reads them, and the explainer picture an export hands the render.

#include <gtest/gtest.h>

#include <cmath>

#include "vx_core/json.hpp"
#include "vx_looks/explainer_mid.hpp"
#include "vx_export/export_explainer.hpp"

namespace explainer_mid_test {

namespace ex = vx_jobs::export_;
using vx_jobs::captions::Caption;
using vx_jobs::explainer::mid_ass_in;
using vx_jobs::explainer::p_expr;

Caption line(std::string text, std::int64_t start, std::int64_t end) {
  Caption c;
  c.text = std::move(text);
  c.start = start;
  c.end = end;
  return c;
}

TEST(MidCaptions, EachLineIsCentredAndGrowsIn) {
  const std::vector<Caption> lines = {line("Hello {\\b1}there", 3139200, 3216000)};
  const std::string text = mid_ass_in(lines, 48000, "Montserrat", 1080, 1920, 57.96, 540.4, 967.6);
  EXPECT_NE(text.find("PlayResX: 1080\nPlayResY: 1920\n"), std::string::npos);
  EXPECT_NE(text.find("\nStyle: Mid,Montserrat,58.0,&H00FFFFFF,&H00000000,&H00000000,&H00000000,"
                      "0,0,0,0,100,100,0,0,1,0,0,5,0,0,0,1\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(
      text.ends_with("Dialogue: 0,0:01:05.40,0:01:07.00,Mid,,0,0,0,,{\\pos(540,968)"
                     "\\fscx88\\fscy88\\t(0,90,\\fscx100\\fscy100)}Hello (\\b1)there\n"))
      << text;
  const std::string head = mid_ass_in({}, 48000, "Montserrat", 1080, 1920, 58, 540, 968);
  EXPECT_TRUE(
      head.ends_with("Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
                     "Effect, Text\n"));
  EXPECT_EQ(head.find("Dialogue:"), std::string::npos);
}

TEST(ShrinkCurve, IsFlatOutsideItsPointsAndStraightBetween) {
  const std::vector<std::array<double, 2>> one = {{{1.5, 0.25}}};
  EXPECT_EQ(p_expr(one), "if(lt(t\\,1.500000)\\,0.250000\\,0.250000)");
  const std::vector<std::array<double, 2>> two = {{{1, 0}}, {{3, 1}}};
  EXPECT_EQ(p_expr(two),
            "if(lt(t\\,1.000000)\\,0.000000\\,if(lt(t\\,3.000000)\\,0.000000+(0.500000)*(t-1."
            "000000)\\,1.000000))");
  // Two points at one time step without dividing by zero.
  const std::vector<std::array<double, 2>> step = {{{2, 0}}, {{2, 1}}};
  EXPECT_EQ(p_expr(step),
            "if(lt(t\\,2.000000)\\,0.000000\\,if(lt(t\\,2.000000)\\,0.000000+(0.000000)*(t-2."
            "000000)\\,1.000000))");
}

TEST(ExplainerPicture, MissingSettingsTakeTheirDefaults) {
  ex::ExplainerExport explainer;
  explainer.video = "slides.mov";
  explainer.curve = {{{0, 0}}, {{1, 1}}};
  explainer.picture = *vx_core::json::parse(R"({"scale":0.5,"cx":"left","rotation_deg":4})");
  vx_render::video::Subtitles mid;
  mid.ass = "captions_slides.ass";
  mid.fonts = "fonts";
  const auto drawn = ex::explainer_picture(mid, explainer);
  EXPECT_EQ(drawn.video, "slides.mov");
  EXPECT_EQ(drawn.place.progress, p_expr(explainer.curve));
  EXPECT_DOUBLE_EQ(drawn.place.scale, 0.5);
  EXPECT_DOUBLE_EQ(drawn.place.centre_x, 0.5);
  EXPECT_DOUBLE_EQ(drawn.place.centre_y, 0.85);
  EXPECT_DOUBLE_EQ(drawn.place.rotation, 4);
  EXPECT_DOUBLE_EQ(drawn.place.rise, 0);
  EXPECT_EQ(drawn.place.background, "050505");
  EXPECT_EQ(drawn.place.mid_ass, std::filesystem::path("captions_slides.ass"));
  EXPECT_FALSE(ex::explainer_picture(std::nullopt, explainer).place.mid_ass);
}

TEST(ExplainerPicture, SlideCaptionsStandOnTheLayoutsPoint) {
  struct Case {
    const char* layout;
    std::array<double, 2> point;
  };
  const Case cases[] = {
      {"{}", {540, 968}},
      {R"({"mid_x":0.25})", {540, 968}},
      {R"({"frame":{},"mid_x":0.25})", {270, 960}},
      {R"({"frame":{},"mid_x":0.25,"mid_y":0.4})", {270, 768}},
  };
  for (const auto& c : cases) {
    const auto point = ex::slide_caption_point(*vx_core::json::parse(c.layout), 1080, 1920);
    EXPECT_DOUBLE_EQ(point[0], c.point[0]) << c.layout;
    EXPECT_DOUBLE_EQ(point[1], c.point[1]) << c.layout;
  }
}

}  // namespace explainer_mid_test
