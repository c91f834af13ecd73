// The per-pixel grade: white balance on the daylight locus, the slider steps
// in their order, skin protection and the gamut fit.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "vx_color/grade.hpp"

namespace grade_test {

using vx_color::Grade;
using vx_color::Params;
using vx_color::Rgb;

Rgb display(const Rgb& linear) {
  return {std::pow(linear[0], 1 / 2.4), std::pow(linear[1], 1 / 2.4), std::pow(linear[2], 1 / 2.4)};
}
Rgb linear(const Rgb& shown) {
  return {std::pow(shown[0], 2.4), std::pow(shown[1], 2.4), std::pow(shown[2], 2.4)};
}
// Display colour of an OKLCh colour.
Rgb from_lch(double l, double c, double h_deg) {
  double h = h_deg * std::numbers::pi / 180;
  return display(vx_color::oklab_to_linear({l, c * std::cos(h), c * std::sin(h)}));
}
struct Lch {
  double l, c, h;
};
Lch lch_of(const Rgb& shown) {
  Rgb lab = vx_color::linear_to_oklab(linear(shown));
  double h = std::atan2(lab[2], lab[1]) * 180 / std::numbers::pi;
  return {lab[0], std::hypot(lab[1], lab[2]), h < 0 ? h + 360 : h};
}
std::array<double, 3> row_sums(const vx_color::Matrix3& m) {
  return {m[0] + m[1] + m[2], m[3] + m[4] + m[5], m[6] + m[7] + m[8]};
}

TEST(WhiteBalance, NeutralAndWarmAndMagenta) {
  auto neutral = vx_color::white_balance(0, 0);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(neutral[i], i % 4 == 0 ? 1.0 : 0.0, 1e-5) << i;
  struct Case {
    double temperature, tint;
    std::array<double, 3> sums;
  } cases[] = {{50, 0, {1.165, 0.987, 0.727}}, {0, 50, {1.132, 0.951, 1.119}}};
  for (const auto& c : cases) {
    auto sums = row_sums(vx_color::white_balance(c.temperature, c.tint));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(sums[i], c.sums[i], 0.002) << c.temperature << " " << i;
  }
}

TEST(GradeEval, IdentityLeavesColoursAndBuildsNoMatrix) {
  Params p;
  p.protect_skin = true;
  p.skin_hue = 40;
  Grade g(p);
  EXPECT_FALSE(g.wb);
  EXPECT_FALSE(g.contrast_power);
  for (double r : {0.0, 0.3, 1.0})
    for (double gr : {0.0, 0.55, 1.0})
      for (double b : {0.0, 0.8, 1.0}) {
        Rgb out = g.eval({r, gr, b});
        EXPECT_NEAR(out[0], r, 1e-12);
        EXPECT_NEAR(out[1], gr, 1e-12);
        EXPECT_NEAR(out[2], b, 1e-12);
      }
  Rgb clamped = g.eval({-0.5, 2.0, 0.5});
  EXPECT_NEAR(clamped[0], 0, 1e-12);
  EXPECT_NEAR(clamped[1], 1, 1e-12);
}

TEST(GradeEval, SingleSliders) {
  struct Case {
    const char* what;
    double Params::*slider;
    double value;
    Rgb in;
    double out;  // every channel
  } cases[] = {
      {"exposure doubles linear light", &Params::exposure, 1, {0.5, 0.5, 0.5}, 0.66742},
      {"contrast pivots on middle grey", &Params::contrast, 80, display({0.18, 0.18, 0.18}),
       std::pow(0.18, 1 / 2.4)},
      {"blacks lift black to grey", &Params::blacks, 100, {0, 0, 0}, 0.1},
      {"blacks cannot go below black", &Params::blacks, -100, {0, 0, 0}, 0.0},
      {"highlights leave black alone", &Params::highlights, 100, {0, 0, 0}, 0.0},
  };
  for (const auto& c : cases) {
    Params p;
    p.*c.slider = c.value;
    Rgb out = Grade(p).eval(c.in);
    for (double v : out) EXPECT_NEAR(v, c.out, 1e-5) << c.what;
  }
}

TEST(GradeEval, HighlightsAndShadowsMoveTheirOwnBand) {
  Params hi;  // darkening, so that nothing clips
  hi.highlights = -100;
  Params lo;
  lo.shadows = 100;
  Rgb bright = display({0.18 * 3.03, 0.18 * 3.03, 0.18 * 3.03});  // 1.6 stops up
  Rgb dark = display({0.18 / 9.19, 0.18 / 9.19, 0.18 / 9.19});    // 3.2 stops down
  EXPECT_NEAR(linear(Grade(hi).eval(bright))[0] / linear(bright)[0], 0.5, 0.01);
  EXPECT_NEAR(linear(Grade(hi).eval(dark))[0] / linear(dark)[0], 1.0, 1e-9);
  EXPECT_NEAR(linear(Grade(lo).eval(dark))[0] / linear(dark)[0], 2.0, 0.01);
  EXPECT_NEAR(linear(Grade(lo).eval(bright))[0] / linear(bright)[0], 1.0, 1e-9);
}

TEST(GradeEval, SkinIsProtectedFromSaturationAndHue) {
  Rgb skin = from_lch(0.6, 0.08, 55);
  struct Case {
    bool protect;
    double saturation, hue;
    double chroma_factor, turn;
  } cases[] = {
      {true, 100, 0, 1.3, 0},
      {true, 0, 30, 1.0, 9},
      {false, 50, 0, 1.5, 0},
      {false, 0, 30, 1.0, 30},
  };
  for (const auto& c : cases) {
    Params p;
    p.protect_skin = c.protect;
    p.saturation = c.saturation;
    p.hue = c.hue;
    Lch out = lch_of(Grade(p).eval(skin));
    EXPECT_NEAR(out.c / 0.08, c.chroma_factor, 1e-3) << c.protect << c.saturation;
    EXPECT_NEAR(out.h - 55, c.turn, 1e-3) << c.protect << c.hue;
    EXPECT_NEAR(out.l, 0.6, 1e-4);
  }
}

TEST(GradeEval, OutOfGamutKeepsLightnessAndHue) {
  Params p;
  p.saturation = 100;
  p.protect_skin = false;
  Rgb red = from_lch(0.6, 0.2, 25);
  Rgb out = Grade(p).eval(red);
  for (double v : out) {
    EXPECT_GE(v, 0.0);
    EXPECT_LE(v, 1.0);
  }
  Lch lch = lch_of(out);
  EXPECT_NEAR(lch.l, 0.6, 2e-3);
  EXPECT_NEAR(lch.h, 25, 0.5);
  EXPECT_GT(lch.c, 0.2);
  EXPECT_LT(lch.c, 0.4);
}

}  // namespace grade_test
