// The portrait effect's per-frame numbers: person frames, the fallback mask
// and the blur over time.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vx_looks/portrait_frames.hpp"
#include "vx_render/portrait.hpp"

namespace portrait_frames_test {

TEST(PortraitFrames, PersonFrames) {
  struct Row {
    std::string name;
    std::vector<double> samples;
    double frame_duration;
    std::size_t first, end;
    std::vector<bool> want;
  };
  const std::vector<Row> rows = {
      {"threshold and cap at the last sample",
       {0, 0.05, 0.049, 1},
       0.1,
       0,
       6,
       {false, true, false, false, true, true}},
      {"half a sample rounds away from zero", {0, 0.05}, 0.0625, 1, 2, {true}},
      {"no samples", {}, 0.1, 0, 2, {false, false}},
  };
  for (const auto& r : rows)
    EXPECT_EQ(vx_jobs::portrait::person_frames(r.samples, r.frame_duration, r.first, r.end), r.want)
        << r.name;
}

TEST(PortraitFrames, FallbackMask) {
  const auto mask = vx_jobs::portrait::fallback_mask(100, 100, 0, 100 * 100);
  ASSERT_EQ(mask.size(), 10000u);
  auto at = [&](int x, int y) { return int(mask[y * 100 + x]); };
  EXPECT_EQ(at(50, 55), 255);
  EXPECT_EQ(at(0, 0), 0);
  EXPECT_EQ(at(50, 86), 255);
  EXPECT_EQ(at(50, 88), 0);
  EXPECT_EQ(at(28, 55), 255) << "0.22 of the width either side";
  EXPECT_EQ(at(27, 55), 0);
  EXPECT_EQ(vx_jobs::portrait::fallback_mask(100, 100, 5550, 5552),
            (std::vector<std::uint8_t>{255, 255}));
}

TEST(PortraitFrames, BlurSteps) {
  using vx_render::video::Portrait;
  const vx_animate::keyframes::Track none;
  using Steps = std::vector<std::pair<double, double>>;
  EXPECT_EQ(vx_jobs::portrait::blur_steps(none, 0.3, 30, 1, 48000, 0, 2),
            (Steps{{0.0, Portrait::sigma_for(0.3)},
                   {1.0 / 30, Portrait::sigma_for(0.3)},
                   {2.0 / 30, Portrait::sigma_for(0.3)}}));
  const vx_animate::keyframes::Track ramp{
      {{0, 0.0, vx_animate::keyframes::KeyEase::Linear}, {4800, 1.0}}};
  const auto steps = vx_jobs::portrait::blur_steps(ramp, 0.3, 30000, 1001, 48000, 3, 3);
  ASSERT_EQ(steps.size(), 1u);
  // Frame 3 at 30000/1001 falls on sample 4804, past the last key.
  EXPECT_DOUBLE_EQ(steps[0].first, 4804.0 / 48000);
  EXPECT_DOUBLE_EQ(steps[0].second, Portrait::sigma_for(1.0));
  EXPECT_TRUE(vx_jobs::portrait::blur_steps(none, 0.3, 30, 1, 48000, 3, 2).empty());
  EXPECT_EQ(vx_jobs::portrait::blur_steps(none, 0.3, 30, 1, 48000, std::int64_t{1} << 62,
                                          std::int64_t{1} << 62)[0]
                .first,
            0.0)
      << "a time past 64 bits counts as 0";
}

}  // namespace portrait_frames_test
