// The corner layer's chunked render: chunk ranges, a failed encoder's
// message, placements within a chunk, stacked B-roll and its CapCut track.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vx_looks/corner/render.hpp"

namespace corner_render_test {

namespace render = vx_jobs::corner::render;
using vx_core::rational::Rational;

TEST(CornerRender, ChunkRanges) {
  using Ranges = std::vector<render::ChunkRange>;
  EXPECT_EQ(render::chunk_ranges(10, 3, 0, 3), (Ranges{{0, 3}, {3, 6}, {6, 10}}));
  EXPECT_EQ(render::chunk_ranges(2, 3, 0, 3), (Ranges{{0, 1}, {1, 2}})) << "empty range left out";
  EXPECT_EQ(render::chunk_ranges(10, 3, 1, 2), (Ranges{{3, 6}}));
  EXPECT_EQ(render::chunk_ranges(0, 1, 0, 1), Ranges{});
}

TEST(CornerRender, EncoderError) {
  struct Row {
    std::string out;
    std::string want;
  };
  const std::vector<Row> rows = {
      {"one\r\ntwo\nthree\r\nfour\nfive\n", "the encoder failed: one two three"},
      {"", "the encoder failed: "},
      {"only line", "the encoder failed: only line"},
      {"bad \xff byte\n", "the encoder failed: bad \xef\xbf\xbd byte"},
      {"a\n\nc\nd", "the encoder failed: a  c"},
  };
  for (const auto& r : rows) EXPECT_EQ(render::encoder_error(r.out), r.want) << r.out;
}

TEST(CornerRender, SpansInChunk) {
  using vx_render::video::MainPlace;
  auto at = [](double s, double e, double x) {
    MainPlace p;
    p.start = s;
    p.end = e;
    p.place.x = x;
    return p;
  };
  const std::vector<MainPlace> spans = {at(5, 20, 0.1), at(0, 10, 0.2), at(12, 13, 0.3),
                                        at(15, 16, 0.4)};
  const auto got = render::spans_in_chunk(spans, 10, 5);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::vector<double>({got[0].start, got[0].end, got[0].place.x}),
            std::vector<double>({0, 5, 0.1}));
  EXPECT_EQ(std::vector<double>({got[1].start, got[1].end, got[1].place.x}),
            std::vector<double>({2, 3, 0.3}));
}

render::StackItem stack_item(std::int64_t s, std::int64_t e, std::uint32_t priority,
                             std::string name, bool photo = false, double in_s = 0) {
  render::StackItem it;
  it.start = s;
  it.end = e;
  it.priority = priority;
  it.pick.cand.id = name;
  it.pick.cand.photo = photo;
  it.pick.cand.width = 1920;
  it.pick.cand.height = 1080;
  it.pick.in_s = in_s;
  it.path = "/media/" + name;
  return it;
}

TEST(CornerRender, StackIntervals) {
  using Intervals = std::vector<render::StackInterval>;
  struct Row {
    std::string name;
    std::vector<render::StackItem> items;
    Intervals want;
  };
  const std::vector<Row> rows = {
      {"higher priority covers a lower one whole",
       {stack_item(0, 100, 2, "a"), stack_item(20, 40, 1, "b")},
       {{0, 100, 0}}},
      {"lower priority shows around a higher one",
       {stack_item(0, 100, 1, "a"), stack_item(20, 40, 2, "b")},
       {{0, 20, 0}, {20, 40, 1}, {40, 100, 0}}},
      {"equal priority: the later wins",
       {stack_item(0, 50, 1, "a"), stack_item(0, 50, 1, "b")},
       {{0, 50, 1}}},
      {"a gap produces nothing",
       {stack_item(0, 10, 1, "a"), stack_item(20, 30, 1, "b")},
       {{0, 10, 0}, {20, 30, 1}}},
      {"no items", {}, {}},
  };
  for (const auto& r : rows) EXPECT_EQ(render::stack_intervals(r.items), r.want) << r.name;
}

TEST(CornerRender, SegmentsAndTrack) {
  const std::vector<render::StackItem> items = {stack_item(0, 100, 1, "clip", false, 1.5),
                                                stack_item(50, 75, 2, "photo", true, 4)};
  const Rational rate = *Rational::make(25, 1);
  const auto segments = render::stack(items, rate);
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(segments[0].pick->in_s, 1.5);
  EXPECT_EQ(segments[1].pick->in_s, 4) << "a photo keeps its in point";
  EXPECT_EQ(segments[1].path, "/media/photo");
  EXPECT_EQ(segments[2].pick->in_s, 1.5 + 3.0) << "75 steps at 25 per second into the clip";
  EXPECT_EQ(segments[2].start, 75);
  EXPECT_EQ(segments[2].end, 100);

  std::vector<render::StackedSegment> with_gap = segments;
  with_gap.insert(with_gap.begin() + 1, render::StackedSegment{});
  with_gap[0].pick->in_s = 1.2345676;
  const auto track = render::track_entries(with_gap, *Rational::make(30000, 1001));
  ASSERT_TRUE(track.has_value());
  EXPECT_EQ(*track, (std::vector<render::TrackEntry>{
                        {"/media/clip", 1'234'568, 0, 1'668'333, 1920, 1080, false},
                        {"/media/photo", 0, 1'668'333, 834'167, 1920, 1080, true},
                        {"/media/clip", 4'500'000, 2'502'500, 834'166, 1920, 1080, false}}));

  EXPECT_FALSE(render::track_entries(segments, Rational()).has_value()) << "rate 0";
  std::vector<render::StackedSegment> huge = {segments[0]};
  huge[0].end = std::int64_t{1} << 62;
  EXPECT_FALSE(render::track_entries(huge, rate).has_value());
}

}  // namespace corner_render_test
