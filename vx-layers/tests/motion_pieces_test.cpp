// The small operations of the motion module: snapping and carrying times,
// dropping zooms that do not enlarge, the zooms of a clip, key spans and
// moves, the AI request's blocks and the reading of its answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_support.hpp"
#include "vx_layers/motion_pieces.hpp"

namespace motion_pieces_test {

namespace m = vx_jobs::motion;
using m::Context;
using m::Key;

// Two keeps: source [1000, 2000) at output 0 and [3000, 3500) at output 1000.
Context two_keeps() {
  Context c;
  c.keeps = {{1000, 2000, 0}, {3000, 3500, 1000}};
  c.snaps = {100, 400, 700};
  c.end = 1500;
  return c;
}

TEST(MotionContext, SnapsAndCarriesTimes) {
  const Context c = two_keeps();
  struct Case {
    std::int64_t t, snap, near;
  } cases[] = {
      {50, 100, 100},     // before every point: the first
      {100, 100, 100},    // on a point
      {250, 400, 400},    // equally near: the later
      {249, 400, 100},    // nearer the earlier
      {800, 800, 700},    // after every point: forward to itself, near to the last
      {2000, 1500, 700},  // past the end: forward to the end
  };
  for (const auto& k : cases) {
    EXPECT_EQ(c.snap(k.t), k.snap) << k.t;
    EXPECT_EQ(c.snap_near(k.t), k.near) << k.t;
  }
  Context none = c;
  none.snaps.clear();
  EXPECT_EQ(none.snap(2000), 1500);
  EXPECT_EQ(none.snap_near(20), 20);

  EXPECT_EQ(c.to_out(500), 0);      // before the first keep: its start
  EXPECT_EQ(c.to_out(1250), 250);   // inside: the offset stays
  EXPECT_EQ(c.to_out(2500), 1000);  // removed: the next keep's start
  EXPECT_EQ(c.to_out(3499), 1499);
  EXPECT_EQ(c.to_out(9000), 1500);  // after the last: the end
}

TEST(MotionZooms, OnlyRealZoomsAndTheClipsTheyTouch) {
  std::vector<m::Placed> placed(3);
  placed[0].z = 1.000001;
  placed[1].z = 1.0000011;
  placed[2].z = 1.0;
  m::keep_real_zooms(placed);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].z, 1.0000011);
  EXPECT_EQ(m::max_zoom(placed), 1.0000011);
  placed[0].z = 1.0;
  m::keep_real_zooms(placed);
  EXPECT_EQ(m::max_zoom(placed), std::nullopt);  // no zoom, not 1.0

  const std::vector<m::Resolved> zooms = {
      {"ends at the clip", {}, 0, 100, 120, m::Kind::Punch},
      {"inside", {{150, 1, true, false}}, 120, 180, 130, m::Kind::Push},
      {"no enlargement", {}, 120, 180, 100, m::Kind::Push},
      {"starts at its end", {}, 300, 400, 120, m::Kind::Slow},
  };
  const std::vector<m::FaceSample> faces = {{110, {0, 0, 1, 1}}, {150, {0.25, 0.25, 0.5, 0.5}}};
  const auto parts = m::clip_zooms(zooms, 100, 200, 100, faces);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0],
            (m::ClipZoomPart{
                m::Kind::Push, 130, 20, 80, {{50, 1, true, false}}, {{0.25, 0.25, 0.5, 0.5}}}));
}

TEST(MotionClipZooms, AKeepsZoomsCountFromItsOutputStart) {
  // The second keep plays from output 100 (the first lasts 100 samples).
  vx_core::schema::plan::EditPlan plan;
  plan.keeps.resize(2);
  plan.keeps[0].a_out.value = 100;
  plan.keeps[1].a_in.value = 500;
  plan.keeps[1].a_out.value = 700;
  const std::vector<m::Resolved> zooms = {
      {"push", {{150, 1, true, false}}, 120, 180, 130, m::Kind::Push},
      {"flat", {}, 120, 180, 100, m::Kind::Slow},
  };
  const auto zoom = m::keep_zoom(zooms, {}, plan, 1);
  ASSERT_TRUE(zoom);
  EXPECT_EQ(zoom->keep, plan.keeps[1]);
  EXPECT_EQ(zoom->from, 0);
  EXPECT_EQ(
      zoom->zooms,
      (std::vector<m::ClipZoomPart>{{m::Kind::Push, 130, 20, 80, {{50, 1, true, false}}, {}}}));
  EXPECT_FALSE(m::keep_zoom(zooms, {}, plan, 0));  // no zoom over it
  EXPECT_FALSE(m::keep_zoom(zooms, {}, plan, 2));  // no such keep
}

TEST(MotionEditorKeys, OneListPerKeepReducedToWhatMoves) {
  // Output samples at 30000 a second, frames of 1001/30000 s: one frame is
  // 1001 samples.
  const std::vector<m::KeepSpan> keeps = {
      {0, 10000, 0}, {20000, 30000, 10000}, {40000, 50000, 20000}, {60000, 61000, 30000}};
  m::Placed steady;
  steady.start = 10000;
  steady.end = 20000;
  steady.z = 1.5;
  steady.cx = 0.75;
  m::Placed moving = steady;
  moving.start = 20500;
  moving.end = 25000;
  const std::vector<m::Placed> zooms = {steady, moving};
  const std::vector<std::int64_t> times = {0,     5000,                        // never zoomed
                                           10000, 15000,                       // one steady zoom
                                           20000, 20500, 20600, 20700, 22002,  // into a zoom
                                           40000};
  const auto keys = m::nle_keys(keeps, zooms, times, 30000, 1001, 30000);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0], std::nullopt);
  EXPECT_EQ(keys[1], (std::vector<m::EditorKey>{{0, 1.5, -0.125, 0}}));
  // 500 samples is 0.4995 frames: frame 0 like the key before it, which
  // stays; 600 and 700 samples round up to frame 1; 2002 samples is 2 frames.
  ASSERT_TRUE(keys[2]);
  EXPECT_EQ(*keys[2],
            (std::vector<m::EditorKey>{{0, 1.0, 0, 0}, {1, 1.5, -0.125, 0}, {2, 1.5, -0.125, 0}}));
  EXPECT_EQ(keys[3], std::nullopt);  // no key time inside
}

TEST(MotionKeys, PlacesSpansAndMoves) {
  const Context c = two_keeps();
  const std::vector<m::HandKey> hand = {{1050, 90, m::Ease::Linear}, {3100, 180, m::Ease::Instant}};
  EXPECT_EQ(m::key_places(hand, c),
            (std::vector<m::KeyPlace>{{100, 100, m::Ease::Linear}, {1100, 150, m::Ease::Instant}}));

  // Zoom 1 of three, strength 140: keys at 150 and 650.
  const std::vector<std::pair<std::int64_t, std::int64_t>> spans = {
      {0, 120}, {150, 650}, {900, 990}};
  const std::vector<Key> keys = {{150, 0, true, false}, {650, 1, false, true}};
  EXPECT_EQ(m::key_spans(keys, 1, spans, 140, c),
            (std::vector<m::KeySpan>{{150, 100, 150, 400, true, false},
                                     {650, 140, 400, 900, false, true}}));
  // A strength below 100 counts as 100; the last key past the zoom's end
  // reaches the end of its keep.
  EXPECT_EQ(m::key_spans(std::vector<Key>{{1200, 1, false, false}}, 0,
                         std::vector<std::pair<std::int64_t, std::int64_t>>{{1100, 1150}}, 80, c),
            (std::vector<m::KeySpan>{{1200, 100, 1000, 1500, false, false}}));

  // Moved one snap point on; past the last point, by the shift to the
  // nearest one; then carried onto the output.
  Context src = c;
  src.snaps = {1100, 1200, 3100};
  EXPECT_EQ(m::moved_keys(std::vector<std::int64_t>{1100, 3000, 3050}, 1, 60, src),
            (std::vector<std::int64_t>{200, 1100, 1100}));
  EXPECT_EQ(m::keys_through_keeps(std::vector<Key>{{2500, 0.5, true, true}}, c),
            (std::vector<Key>{{1000, 0.5, true, true}}));
}

TEST(MotionAsk, BlocksLinesAndAnswers) {
  EXPECT_EQ(m::chosen_blocks({"The hook", "h", false}, {"The punch lines", "p", true},
                             {"The lists", "l", true}),
            (std::vector<std::pair<std::string, std::string>>{{"The punch lines", "p"},
                                                              {"The lists", "l"}}));
  const std::vector<m::LineSpan> lines = {{0, 7, "eight"}, {8, 16, "nine"}, {17, 17, "one"}};
  const auto offered = m::short_lines(lines);
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0].first, 0u);
  EXPECT_EQ(offered[1].first, 2u);

  EXPECT_EQ(m::list_items(recs::tree(R"({"items":[2,"x",-1,5.5,0,9]})")),
            (std::vector<std::uint64_t>{2, 0, 9}));
  EXPECT_TRUE(m::list_items(recs::tree(R"({"items":null})")).empty());
  struct Case {
    std::vector<std::uint64_t> items;
    bool ok;
  } lists[] = {{{2, 5}, true}, {{3, 3}, false}, {{5, 2}, false}, {{2}, false}, {{2, 6}, false}};
  for (const auto& l : lists) EXPECT_EQ(m::check_lists(l.items, 6), l.ok) << l.items.size();

  Context c = two_keeps();
  c.words = {{50, 90}, {380, 420}, {650, 700}};
  EXPECT_EQ(m::words_from(std::vector<std::uint32_t>{0, 1, 2, 7}, c, 400),
            (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(m::snapped_starts(std::vector<std::uint32_t>{2, 0}, c),
            (std::vector<std::int64_t>{700, 100}));
  EXPECT_EQ(m::text_tokens("  So, HERE's the — 3rd  thing!"),
            (std::vector<std::string>{"so", "here's", "the", "", "3rd", "thing"}));

  struct Numbered {
    std::uint32_t n;
  };
  const std::vector<Numbered> records = {{4}, {9}, {16}};
  EXPECT_EQ(m::numbers_of<Numbered>(std::vector<std::size_t>{2, 0}, records, &Numbered::n),
            (std::vector<std::uint32_t>{16, 4}));
}

}  // namespace motion_pieces_test
