// Frame grids: constant-rate grids at awkward rates, explicit frame edges
// from a frame index, the every-sample grid, the planning bounds and fitting
// ranges onto a grid.

#include <gtest/gtest.h>

#include "vx_plan/grid.hpp"
#include "vx_plan/planner.hpp"

namespace grid_test {

using namespace vx_plan::grid;
using vx_plan::planner::plan_grid;
using vx_plan::planner::PlanInputs;

PlanGrid frames_of(std::vector<std::int64_t> pts, std::int64_t end_pts) {
  PlanInputs in;
  in.track.source_rate = *vx_core::time::SampleRate::make(48000);
  in.time_base = *Rational::make(1, 25);
  in.frame_pts = std::move(pts);
  in.end_pts = end_pts;
  auto g = plan_grid(in);
  EXPECT_TRUE(g);
  return *g;
}

TEST(CfrGrid, NtscFrameStartsRoundToEvenAndAreFixedPoints) {
  auto g = CfrGrid::make(48000, *Rational::make(30000, 1001), 0);
  EXPECT_EQ(g.frame_samples(), *Rational::make(8008, 5));
  // 1601.6, 3203.2, 4804.8, 6406.4, 8008
  const std::int64_t starts[] = {0, 1602, 3203, 4805, 6406, 8008};
  for (std::int64_t k = 0; k < 6; ++k) {
    EXPECT_EQ(g.frame_start(k), starts[k]);
    EXPECT_EQ(g.ceil(starts[k]), starts[k]);
    EXPECT_EQ(g.floor(starts[k]), starts[k]);
  }
  EXPECT_EQ(g.ceil(1603), 3203);
  EXPECT_EQ(g.floor(3202), 1602);
  EXPECT_EQ(g.floor(-1), -1602);
  // An offset moves every boundary; a long way in the search stays exact.
  auto shifted = CfrGrid::make(48000, *Rational::make(30000, 1001), 100);
  EXPECT_EQ(shifted.ceil(101), 1702);
  EXPECT_EQ(g.floor(1'601'600'000 + 1), 1'601'600'000);
}

TEST(CfrGridDeath, RefusesARateThatIsNotPositive) {
  EXPECT_DEATH(CfrGrid::make(48000, *Rational::make(-30, 1), 0), "positive rate and fps");
}

TEST(PtsGrid, EdgesFromTheFrameIndex) {
  // Repeated and unsorted timestamps give one edge each; the end is appended.
  auto g = frames_of({2, 0, 1, 1}, 3);
  ASSERT_TRUE(g.frames());
  EXPECT_EQ(g.pts_grid()->pts, (std::vector<std::int64_t>{0, 1, 2, 3}));
  EXPECT_EQ(g.pts_grid()->samples, (std::vector<std::int64_t>{0, 1920, 3840, 5760}));
  // An end equal to the last timestamp adds nothing.
  EXPECT_EQ(frames_of({0, 1, 2}, 2).pts_grid()->pts.size(), 3u);

  struct Row {
    std::int64_t p, floor, ceil, nearest;
  };
  const Row rows[] = {
      {-50, 0, 0, 0},           {0, 0, 0, 0},
      {1, 0, 1920, 0},          {960, 0, 1920, 0},  // halfway: the earlier edge
      {961, 0, 1920, 1920},     {5760, 5760, 5760, 5760},
      {9000, 5760, 5760, 5760},
  };
  for (auto r : rows) {
    EXPECT_EQ(g.floor(r.p), r.floor) << r.p;
    EXPECT_EQ(g.ceil(r.p), r.ceil) << r.p;
    EXPECT_EQ(g.nearest(r.p), r.nearest) << r.p;
  }
  EXPECT_EQ(g.pts_at(3840), 2);
  EXPECT_EQ(g.pts_at(3841), std::nullopt);
  EXPECT_EQ(g.pts_at(3839), std::nullopt);
  EXPECT_EQ(g.largest_step(), 1920);
}

TEST(PlanGrid, WithoutAFrameIndexEverySampleIsAnEdge) {
  PlanInputs in;
  in.track.source_rate = *vx_core::time::SampleRate::make(48000);
  in.total = 1000;
  auto g = plan_grid(in);
  ASSERT_TRUE(g);
  EXPECT_FALSE(g->frames());
  EXPECT_EQ(g->floor(-5), 0);
  EXPECT_EQ(g->ceil(1001), 1000);
  EXPECT_EQ(g->ceil(377), 377);
  EXPECT_EQ(g->pts_at(1000), 1000);
  EXPECT_EQ(g->pts_at(1001), std::nullopt);
  EXPECT_EQ(g->largest_step(), 1);

  in.frame_pts = std::vector<std::int64_t>{};
  EXPECT_EQ(plan_grid(in).error().text(), "[planning] the video has no frames in its index");
}

TEST(Bounds, FirstAndLastUsableEdges) {
  // Edges before sample 0 (a video that starts before its audio) are unusable.
  auto g = frames_of({-1, 0, 1, 2, 3}, 4);
  EXPECT_EQ(g.pts_grid()->samples.front(), -1920);
  auto b = bounds_of(g, 5000);
  EXPECT_EQ(b.start_edge, 0);
  EXPECT_EQ(b.end_edge, 3840);
  // Audio longer than the video ends at the last edge.
  EXPECT_EQ(bounds_of(g, 1'000'000).end_edge, 7680);

  PlanGrid samples(SamplesGrid{800});
  EXPECT_EQ(bounds_of(samples, 500).end_edge, 500);
  EXPECT_EQ(bounds_of(samples, 0).end_edge, 800);
}

TEST(Bounds, FittingRangesToTheGrid) {
  auto g = frames_of({0, 1, 2, 3, 4}, 5);
  Bounds b{1920, 7680};
  const Range in[] = {{1820, 5000}, {5000, 5100}, {9700, 9800}, {8000, 9000}, {2000, 9000}};
  auto out = fit_ranges(g, b, in);
  // A start before start_edge is bounded, not snapped; an end floored before
  // the first edge after the start stops at that edge, even past end_edge; a
  // range after the last edge vanishes.
  EXPECT_EQ(out, (std::vector<Range>{{1920, 3840}, {5000, 5760}, {8000, 9600}, {2000, 7680}}));
}

}  // namespace grid_test
