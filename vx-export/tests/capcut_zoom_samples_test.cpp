// The motion state of the main clip sampled for CapCut keys: the zoom punch
// covering a tick (taking hold early by the shift), its focus as offsets,
// the speaker shrink under slides, and positions held inside the segment.

#include <gtest/gtest.h>

#include <cmath>

#include "vx_export/capcut.hpp"

namespace capcut_zoom_samples_test {

using namespace vx_jobs::capcut;

TEST(CapcutZoomSamples, EachTickTakesTheZoomCoveringItAndTheShrinkAtItsTime) {
  ZoomData zoom;
  zoom.rate = 48000;
  ZoomPunch punch;
  punch.start = 48000;
  punch.end = 96000;
  punch.fx = 0.75;
  punch.fy = 0.25;
  punch.amount = 1.5;
  punch.keys = {{48000, 1.0, false, false}};
  zoom.zooms = {punch};
  const std::vector<std::pair<double, double>> shrink = {{0.0, 1.0}, {10.0, 1.0}};
  const double g = 1 - 0.4 + 1.0 / 180;

  struct Case {
    std::string name;
    std::int64_t position;
    std::int64_t hi;
    bool slides;
    ZoomSample expected;
  };
  const std::vector<Case> cases = {
      {"no zoom", 1000, 150000, false, {1000, 1.0, -0.0, 0.0}},
      {"inside the punch", 60000, 150000, false, {60000, 1.5, -0.25, -0.25}},
      {"the shift takes hold early", 47952, 150000, false, {47952, 1.5, -0.25, -0.25}},
      {"just before the shift", 47951, 150000, false, {47951, 1.0, -0.0, 0.0}},
      {"sampled at the segment's end", 200000, 60000, false, {200000, 1.5, -0.25, -0.25}},
      {"slides without a punch", 100000, 150000, true, {100000, g, -0.0, -0.7}},
      {"slides over a punch", 60000, 150000, true, {60000, 1.5 * g, -0.25 * g, -0.7 - 0.25 * g}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto samples = zoom_samples({c.position}, 0, c.hi, zoom, 48, c.slides ? &shrink : nullptr);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].position, c.expected.position);
    EXPECT_NEAR(samples[0].zoom, c.expected.zoom, 1e-12);
    EXPECT_NEAR(samples[0].x, c.expected.x, 1e-12);
    EXPECT_NEAR(samples[0].y, c.expected.y, 1e-12);
    EXPECT_EQ(std::signbit(samples[0].x), std::signbit(c.expected.x));
  }

  auto samples = zoom_samples({1000, 60000}, 0, 150000, zoom, 48, nullptr);
  EXPECT_EQ(key_values(samples, [](const ZoomSample& s) { return s.zoom; }),
            (KeyPoints{{1000, 1.0}, {60000, 1.5}}));
  EXPECT_EQ(key_values(samples, [](const ZoomSample& s) { return s.y; }),
            (KeyPoints{{1000, 0.0}, {60000, -0.25}}));
}

}  // namespace capcut_zoom_samples_test
