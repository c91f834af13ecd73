// The automatic grade from sampled pixels: white balance search, exposure
// from skin or from the whole picture, whites and blacks, the skin hue.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "vx_color/auto_grade.hpp"

namespace auto_grade_test {

using vx_color::Rgb;

std::vector<Rgb> many(const Rgb& c, std::size_t n) {
  return std::vector<Rgb>(n, c);
}
Rgb lch_linear(double l, double c, double h_deg) {
  double h = h_deg * std::numbers::pi / 180;
  return vx_color::oklab_to_linear({l, c * std::cos(h), c * std::sin(h)});
}
vx_color::Matrix3 inverse(const vx_color::Matrix3& m) {
  double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
               m[2] * (m[3] * m[7] - m[4] * m[6]);
  return {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
          (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
          (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
          (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
          (m[0] * m[4] - m[1] * m[3]) / det};
}

TEST(Percentile, RoundsTheIndexHalfAway) {
  EXPECT_FALSE(vx_color::percentile({}, 0.5));
  EXPECT_EQ(vx_color::percentile({4, 1, 3, 2}, 0.5), 3);  // index 1.5 -> 2
  EXPECT_EQ(vx_color::percentile({5, -0.0, 0.0}, 0.0), -0.0);
  EXPECT_TRUE(std::signbit(*vx_color::percentile({0.0, -0.0, 5}, 0.0)));
}

TEST(AutoGrade, FindsTheCastItWasGiven) {
  // A grey scene lit so that white_balance(30, 10) makes it grey again.
  Rgb cast = vx_color::mul(inverse(vx_color::white_balance(30, 10)), {0.3, 0.3, 0.3});
  auto p = vx_color::auto_grade(many(cast, 64), {}, true);
  EXPECT_EQ(p.temperature, 30);
  EXPECT_EQ(p.tint, 10);
  EXPECT_EQ(p.color_math_version, 1u);
  EXPECT_TRUE(p.auto_applied);
  EXPECT_TRUE(p.protect_skin);
  EXPECT_EQ(p.contrast, 0);
}

TEST(AutoGrade, GreyOrFewPixelsKeepNeutralBalance) {
  struct Case {
    const char* what;
    std::vector<Rgb> pixels;
    double exposure;
  } cases[] = {
      {"grey at 0.045", many({0.045, 0.045, 0.045}, 64), 1.0},
      {"fifteen warm pixels", many({0.3, 0.2, 0.1}, 15), -0.12},
      {"no pixels", {}, 0.0},
  };
  for (const auto& c : cases) {
    auto p = vx_color::auto_grade(c.pixels, {}, false);
    EXPECT_EQ(p.temperature, 0) << c.what;
    EXPECT_EQ(p.tint, 0) << c.what;
    EXPECT_EQ(p.exposure, c.exposure) << c.what;
    EXPECT_FALSE(p.skin_hue) << c.what;
  }
  auto empty = vx_color::auto_grade({}, {}, false);
  EXPECT_EQ(empty.whites, 0);
  EXPECT_EQ(empty.blacks, 0);
  EXPECT_FALSE(std::signbit(empty.blacks));
}

TEST(AutoGrade, ExposureFromSkin) {
  // Median chroma ratio 0.1 and lightness 0.5: target lightness 0.75.
  auto face = many(lch_linear(0.5, 0.05, 50), 20);
  auto p = vx_color::auto_grade({}, face, true);
  EXPECT_EQ(p.exposure, 1.75);
  ASSERT_TRUE(p.skin_hue);
  EXPECT_NEAR(*p.skin_hue, 50, 1e-4);
  // Lightness already in the band: no change.
  EXPECT_EQ(vx_color::auto_grade({}, many(lch_linear(0.75, 0.075, 50), 20), true).exposure, 0);
}

TEST(AutoGrade, WhitesAndBlacksStretchTheRange) {
  // Luminance between 0.05 and 0.3 in display terms 0.287..0.605: blacks
  // pull down and whites push up, each limited to 50.
  std::vector<Rgb> pixels;
  for (int i = 0; i < 200; ++i) {
    double v = 0.05 + 0.25 * i / 199.0;
    pixels.push_back({v, v, v});
  }
  auto p = vx_color::auto_grade(pixels, {}, false);
  double gain = std::exp2(p.exposure);
  double lo = std::pow(gain * 0.05 + 0.25 * gain * 1 / 199.0, 1 / 2.4);
  EXPECT_EQ(p.blacks, -std::min(std::round(50 * (lo - 0.02) / 0.1), 50.0));
  EXPECT_EQ(p.whites, 50);
}

TEST(SkinHue, NeedsEightSkinSamples) {
  std::vector<Rgb> s;
  for (int h : {30, 90, 40, 80, 50, 70, 60}) s.push_back(lch_linear(0.6, 0.1, h));
  EXPECT_FALSE(vx_color::skin_hue(s));
  s.push_back(lch_linear(0.6, 0.1, 35));
  s.push_back(lch_linear(0.6, 0.1, 200));  // not skin
  s.push_back({0.99, 0.5, 0.4});           // clipped
  ASSERT_TRUE(vx_color::skin_hue(s));
  EXPECT_NEAR(*vx_color::skin_hue(s), 60, 1e-4);
}

}  // namespace auto_grade_test
