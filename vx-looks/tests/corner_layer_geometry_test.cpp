// The speaker layer's per-frame numbers: shoulder lines across faceless
// frames and cuts, the edge kernel, the matte's last smoothing step and the
// scaling weights.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vx_looks/corner/layer_geometry.hpp"

namespace corner_layer_geometry_test {

using vx_jobs::corner::layer::ShoulderValue;
using vx_jobs::corner::layer::ShoulderValues;

// Frames listed as (frame, line); the band is the line + 1000 so that a
// mixed-up pair shows.
ShoulderValues frames_with(std::size_t n, std::vector<std::pair<std::size_t, double>> present) {
  ShoulderValues v(n);
  for (auto [i, line] : present) v[i] = ShoulderValue{line, line + 1000};
  return v;
}

TEST(CornerLayerGeometry, FillsGapsWithinSegments) {
  struct Row {
    std::string name;
    ShoulderValues in;
    std::vector<std::int64_t> cuts;
    ShoulderValues want;
  };
  const std::vector<Row> rows = {
      {"no face anywhere", frames_with(4, {}), {}, frames_with(4, {})},
      {"cut keeps frames before it empty",
       frames_with(10, {{5, 50}}),
       {3},
       frames_with(10, {{3, 50}, {4, 50}, {5, 50}, {6, 50}, {7, 50}, {8, 50}, {9, 50}})},
      {"equal distance takes the earlier",
       frames_with(7, {{2, 20}, {6, 60}}),
       {},
       frames_with(7, {{0, 20}, {1, 20}, {2, 20}, {3, 20}, {4, 20}, {5, 60}, {6, 60}})},
      {"two cuts make three segments",
       frames_with(6, {{0, 1}, {5, 5}}),
       {2, 4},
       frames_with(6, {{0, 1}, {1, 1}, {4, 5}, {5, 5}})},
  };
  for (const auto& r : rows)
    EXPECT_EQ(vx_jobs::corner::layer::fill_line_gaps(r.in, r.cuts), r.want) << r.name;
}

TEST(CornerLayerGeometry, SmoothsOverFifteenFramesWithinSegment) {
  // Frame i holds line i: a window mean is the mean of its frame numbers.
  ShoulderValues ramp(20);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = ShoulderValue{double(i), 2.0 * i};
  ramp[1].reset();
  const std::vector<std::int64_t> cuts = {12};
  const auto got = vx_jobs::corner::layer::smooth_lines(ramp, cuts);
  ASSERT_EQ(got.size(), ramp.size());
  EXPECT_FALSE(got[1]) << "a frame without a value stays without";
  // Frame 0: frames 0..7 without 1 → (0+2+…+7) ÷ 7 = 27 ÷ 7.
  ASSERT_TRUE(got[0]);
  EXPECT_DOUBLE_EQ(got[0]->first, 27.0 / 7);
  EXPECT_DOUBLE_EQ(got[0]->second, 54.0 / 7);
  // Frame 11, last before the cut: frames 4..11.
  EXPECT_DOUBLE_EQ(got[11]->first, 7.5);
  // Frame 12, first after the cut: frames 12..19.
  EXPECT_DOUBLE_EQ(got[12]->first, 15.5);
  EXPECT_EQ(vx_jobs::corner::layer::window_line_values(ramp, cuts, 12, 5, 15),
            (std::vector<ShoulderValue>{{12, 24}, {13, 26}, {14, 28}}));
}

TEST(CornerLayerGeometry, KernelAndMatte) {
  const auto k = vx_jobs::corner::layer::gauss_kernel(0.6, -2, 2);
  ASSERT_EQ(k.size(), 5u);
  EXPECT_DOUBLE_EQ(k[2], 1.0);
  EXPECT_DOUBLE_EQ(k[0], k[4]);
  EXPECT_DOUBLE_EQ(k[1], k[3]);
  EXPECT_NEAR(k[1], 0.2494, 1e-4);
  EXPECT_TRUE(vx_jobs::corner::layer::gauss_kernel(0.6, 1, 0).empty());

  const std::vector<std::uint32_t> sums = {510, 510, 0, 1020, 6};
  const std::vector<std::uint8_t> matte = {200, 100, 50, 255, 9};
  // 510 ÷ 4 rounds half up to 128; 6 ÷ 4 = 1.5 rounds to 2.
  EXPECT_EQ(vx_jobs::corner::layer::finish_smoothed_matte(sums, 4, matte, 0, 5),
            (std::vector<std::uint8_t>{128, 100, 0, 255, 2}));
  EXPECT_EQ(vx_jobs::corner::layer::finish_smoothed_matte(sums, 4, matte, 1, 3),
            (std::vector<std::uint8_t>{100, 0}));
}

TEST(CornerLayerGeometry, ResampleWeights) {
  using vx_jobs::corner::layer::WeightEntry;
  // Same size: three taps whose outer two weigh 0, so output equals input.
  const auto same = vx_jobs::corner::layer::resample_weights(1.0, 4, 0, 4);
  EXPECT_EQ(same,
            (std::vector<WeightEntry>{{0, {1, 0}}, {0, {0, 1, 0}}, {1, {0, 1, 0}}, {2, {0, 1}}}));

  // Halving: output i reads source 2i − 2 ..= 2i + 3, edges clamped.
  const auto half = vx_jobs::corner::layer::resample_weights(0.5, 8, 0, 4);
  ASSERT_EQ(half.size(), 4u);
  EXPECT_EQ(half[1], (WeightEntry{0, {0, 0.125f, 0.375f, 0.375f, 0.125f, 0}}));
  EXPECT_EQ(half[0].first, 0u);
  EXPECT_EQ(half[3].first + half[3].weights.size(), 8u) << "never reads past the source";
  float sum = 0;
  for (float w : half[0].weights) sum += w;
  EXPECT_FLOAT_EQ(sum, 1.0f);

  EXPECT_EQ(vx_jobs::corner::layer::tent_taps(2.5, 2, 0, 5),
            (std::vector<float>{0, 0.25f, 0.75f, 0.75f, 0.25f, 0}));
}

}  // namespace corner_layer_geometry_test
