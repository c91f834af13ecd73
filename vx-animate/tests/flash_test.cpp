// The flash analyser on synthetic frame sequences: flickers that warn, with
// their count, place and times, and changes that stay under the thresholds.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vx_animate/flash.hpp"

namespace flash_test {

using vx_animate::flash::Analyser;
using vx_animate::flash::Warning;

struct Rgb {
  unsigned char r, g, b;
};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};

std::string filled(std::uint64_t w, std::uint64_t h, Rgb c, std::uint64_t bpp = 3) {
  std::string out(w * h * bpp, '\0');
  for (std::uint64_t i = 0; i < w * h; ++i) {
    out[i * bpp] = static_cast<char>(c.r);
    out[i * bpp + 1] = static_cast<char>(c.g);
    out[i * bpp + 2] = static_cast<char>(c.b);
  }
  return out;
}

// Frames every 0.1 s from 0 s, alternating between two colours.
Analyser flicker(Rgb a, Rgb b, int frames, std::uint64_t size = 30, std::uint64_t bpp = 3) {
  Analyser an;
  const std::string fa = filled(size, size, a, bpp), fb = filled(size, size, b, bpp);
  for (int i = 0; i < frames; ++i) an.frame(i % 2 ? fb : fa, size, size, bpp, i * 0.1);
  return an;
}

const std::vector<std::pair<double, double>> kLeftTops = {{0, 0},
                                                          {1 / 3.0, 0},
                                                          {2 / 3.0, 0},
                                                          {0, 1 / 3.0},
                                                          {1 / 3.0, 1 / 3.0},
                                                          {2 / 3.0, 1 / 3.0},
                                                          {0, 2 / 3.0},
                                                          {1 / 3.0, 2 / 3.0},
                                                          {2 / 3.0, 2 / 3.0},
                                                          {1 / 6.0, 1 / 6.0},
                                                          {1 / 2.0, 1 / 6.0},
                                                          {1 / 6.0, 1 / 2.0},
                                                          {1 / 2.0, 1 / 2.0}};

TEST(FlashAnalyser, WhiteFlickerWarnsInEveryRegion) {
  for (std::uint64_t bpp : {3u, 4u}) {
    const Analyser an = flicker(kBlack, kWhite, 12, 30, bpp);
    for (const auto& r : an.regions())
      EXPECT_EQ(r.track.flashes, (std::vector<double>{0.2, 0.4, 0.6000000000000001, 0.8, 1.0}));
    const auto warnings = an.warnings();
    ASSERT_EQ(warnings.size(), 13u);
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      const Warning& w = warnings[i];
      EXPECT_EQ(w.kind, "general");
      EXPECT_DOUBLE_EQ(w.start, 0.2);
      EXPECT_DOUBLE_EQ(w.end, 1.0);
      EXPECT_EQ(w.count, 5u);
      EXPECT_DOUBLE_EQ(w.x, kLeftTops[i].first) << i;
      EXPECT_DOUBLE_EQ(w.y, kLeftTops[i].second) << i;
    }
  }
}

TEST(FlashAnalyser, RedFlickerWarnsAsRedAfterEachGeneral) {
  const Analyser an = flicker(kBlack, kRed, 12);
  const auto& changes = an.regions()[4].track.red_changes;
  ASSERT_EQ(changes.size(), 11u);
  EXPECT_DOUBLE_EQ(changes.front(), 0.1);
  EXPECT_DOUBLE_EQ(changes.back(), 1.1);
  const auto warnings = an.warnings();
  ASSERT_EQ(warnings.size(), 26u);
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    const Warning& w = warnings[i];
    EXPECT_EQ(w.kind, i % 2 ? "red" : "general") << i;
    EXPECT_DOUBLE_EQ(w.start, 0.2);
    EXPECT_DOUBLE_EQ(w.end, 1.0);
    EXPECT_EQ(w.count, 5u);
    EXPECT_DOUBLE_EQ(w.x, kLeftTops[i / 2].first);
  }
}

// Only the bottom right third flickers, late in the video: one place, its
// times, and a stretch that grows while the flicker goes on.
TEST(FlashAnalyser, LocalFlickerIsPlacedAndTimed) {
  Analyser an;
  const std::uint64_t w = 96, h = 54;
  for (int i = 0; i < 300; ++i) {
    std::string f = filled(w, h, {40, 40, 40});
    const double t = i / 30.0;
    // 10 Hz: three frames on, three off, from 6 s to 8 s.
    if (t >= 6 && t < 8 && (i / 3) % 2 == 0)
      for (std::uint64_t y = 2 * h / 3 + 1; y < h; ++y)
        for (std::uint64_t x = 2 * w / 3 + 1; x < w; ++x)
          f.replace((y * w + x) * 3, 3, std::string(3, '\xff'));
    an.frame(f, w, h, 3, t);
  }
  const auto warnings = an.warnings();
  ASSERT_FALSE(warnings.empty());
  for (const auto& wn : warnings) {
    EXPECT_EQ(wn.kind, "general");
    // Only the grid's bottom right cell and the overlap around it see it.
    EXPECT_GE(wn.x, 0.5);
    EXPECT_GE(wn.y, 0.5);
  }
  const Warning& cell = warnings.front();
  EXPECT_DOUBLE_EQ(cell.x, 2 / 3.0);
  EXPECT_DOUBLE_EQ(cell.y, 2 / 3.0);
  // On at 6.0 and off at 6.1 is the first flash; the last is off at 7.9.
  EXPECT_NEAR(cell.start, 6.1, 1e-9);
  EXPECT_EQ(cell.count, 5u);
  EXPECT_NEAR(cell.end, 7.9, 1e-9);
}

TEST(FlashAnalyser, SlowAndSmallChangesDoNotWarn) {
  struct Case {
    const char* name;
    std::vector<Rgb> frames;  // one a 0.1 s
  } cases[] = {
      // Grey level 0 up to 255 and back over 6 s: the same luminance swing
      // as a flash, but slow.
      {"slow fade", {}},
      // Luminance 0.85 to 1.0: the darker state is not below 0.8.
      {"bright flicker", {}},
      // A luminance change of about 0.09 each way.
      {"faint flicker", {}},
      // Three flashes within a second, then quiet.
      {"three flashes", {kBlack, kWhite, kBlack, kWhite, kBlack, kWhite, kBlack, kBlack, kBlack}},
  };
  for (int i = 0; i <= 60; ++i) {
    const auto v = static_cast<unsigned char>(255 * (i <= 30 ? i : 60 - i) / 30);
    cases[0].frames.push_back({v, v, v});
  }
  // sRGB 237 is luminance 0.846, 255 is 1.0; 84 is 0.0887 and 0 is 0.
  for (int i = 0; i < 20; ++i) {
    cases[1].frames.push_back(i % 2 ? kWhite : Rgb{237, 237, 237});
    cases[2].frames.push_back(i % 2 ? Rgb{84, 84, 84} : kBlack);
  }
  for (const auto& c : cases) {
    Analyser an;
    for (std::size_t i = 0; i < c.frames.size(); ++i)
      an.frame(filled(30, 30, c.frames[i]), 30, 30, 3, static_cast<double>(i) * 0.1);
    EXPECT_TRUE(an.warnings().empty()) << c.name;
    if (std::string(c.name) == "three flashes") {
      EXPECT_EQ(an.regions()[0].track.flashes.size(), 3u);
      an.frame(filled(30, 30, kWhite), 30, 30, 3, 0.9);
      an.frame(filled(30, 30, kBlack), 30, 30, 3, 1.0);
      EXPECT_EQ(an.warnings().size(), 13u) << "a fourth flash within the second warns";
    }
  }
}

// A steady ramp drags the reference with it, so turning back from its top
// counts from the top, not from where the ramp began.
TEST(FlashAnalyser, RampMovesTheReferenceToItsExtreme) {
  Analyser an;
  // A rise (luminance 0 to 0.156), a climb in steps under 0.1 to 0.456, then
  // a drop to 0.188: above where the climb began, 0.27 below its top.
  const unsigned char levels[] = {0, 110, 120, 130, 140, 150, 160, 170, 180, 120};
  for (std::size_t i = 0; i < std::size(levels); ++i)
    an.frame(filled(30, 30, {levels[i], levels[i], levels[i]}), 30, 30, 3,
             static_cast<double>(i) * 0.1);
  const auto& t = an.regions()[0].track;
  ASSERT_EQ(t.flashes.size(), 1u);
  EXPECT_DOUBLE_EQ(t.flashes[0], 0.9);
  EXPECT_EQ(t.last_dir, -1);
  EXPECT_FALSE(t.pending);
}

// A 100 × 100 region has step 2: only every second pixel in row order,
// across row ends, is read.
TEST(FlashAnalyser, SamplesEverySecondPixelOfALargeRegion) {
  const std::uint64_t w = 300, h = 300;  // each third is 100 × 100
  std::string odd = filled(w, h, kBlack), even = filled(w, h, kBlack);
  // Light the pixels at counter values 1, 3, 5 … of the top left cell (the
  // first, third … in row order): they are never sampled.
  for (std::uint64_t k = 0; k < 100 * 100; k += 2) {
    const std::uint64_t y = k / 100, x = k % 100;
    odd.replace((y * w + x) * 3, 3, std::string(3, '\xff'));
    const std::uint64_t k2 = k + 1, y2 = k2 / 100, x2 = k2 % 100;
    even.replace((y2 * w + x2) * 3, 3, std::string(3, '\xff'));
  }
  Analyser unseen, seen;
  for (int i = 0; i < 12; ++i) {
    unseen.frame(i % 2 ? odd : filled(w, h, kBlack), w, h, 3, i * 0.1);
    seen.frame(i % 2 ? even : filled(w, h, kBlack), w, h, 3, i * 0.1);
  }
  EXPECT_TRUE(unseen.regions()[0].track.flashes.empty());
  EXPECT_EQ(seen.regions()[0].track.flashes.size(), 5u);
}

TEST(FlashAnalyser, EmptyAndShortFramesSampleNothing) {
  Analyser an;
  for (int i = 0; i < 12; ++i) {
    an.frame("", 30, 30, 3, i * 0.1);
    an.frame(filled(30, 30, kWhite), 30, 30, 2, i * 0.1 + 0.05);
    an.frame(filled(30, 30, kWhite), 0, 0, 3, i * 0.1 + 0.07);
  }
  EXPECT_TRUE(an.warnings().empty());
  EXPECT_EQ(an.regions()[0].track.prev, 0.0);
  EXPECT_EQ(an.regions()[0].track.red, false);
}

}  // namespace flash_test
