// The corner layout's blocks: where background blocks fall, what each covers
// and shows, and which B-roll pick a block shows after the user's choices.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support.hpp"
#include "vx_looks/corner/blocks.hpp"

namespace corner_blocks_test {

using vx_jobs::corner::backgrounds::ClauseEnds;
using vx_jobs::corner::backgrounds::OutputWord;
using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Words at the given times with ids 0, 1, …; a strength-2 clause end after
// the word before each time listed in `breaks_before`.
struct Spoken {
  std::vector<OutputWord> words;
  ClauseEnds ends;
};
Spoken spoken(std::vector<std::int64_t> times, std::vector<std::int64_t> breaks_before) {
  Spoken s;
  for (std::size_t i = 0; i < times.size(); ++i) {
    s.words.push_back({"w" + std::to_string(i), times[i], static_cast<std::uint32_t>(i)});
    for (std::int64_t b : breaks_before)
      if (i > 0 && times[i] == b) s.ends[static_cast<std::uint32_t>(i - 1)] = 2;
  }
  return s;
}

TEST(CornerBlocks, Slots) {
  struct Row {
    std::string name;
    Spoken in;
    std::size_t count;
    std::int64_t len;
    Spans want;
  };
  const std::vector<Row> rows = {
      {"breaks near even shares",
       spoken({0, 90, 150, 210}, {90, 150, 210}),
       3,
       300,
       {{0, 90}, {90, 210}, {210, 300}}},
      {"a break is kept for the next boundary",
       spoken({0, 100, 101}, {100, 101}),
       3,
       300,
       {{0, 100}, {100, 101}, {101, 300}}},
      {"too few breaks: every word but the first",
       spoken({0, 40, 120, 190, 260}, {40}),
       3,
       300,
       {{0, 120}, {120, 190}, {190, 300}}},
      {"no candidates: the even shares",
       spoken({0}, {}),
       3,
       300,
       {{0, 100}, {100, 200}, {200, 300}}},
      {"no candidates, tiny output: a step apart", spoken({}, {}), 3, 2, {{0, 1}, {1, 2}, {2, 2}}},
      {"breaks at 0 and at the end are never used",
       spoken({0, 0, 280, 300}, {0, 300}),
       2,
       300,
       {{0, 150}, {150, 300}}},
      {"equal distance takes the earlier",
       spoken({0, 140, 160}, {140, 160}),
       2,
       300,
       {{0, 140}, {140, 300}}},
      {"one background", spoken({0, 50}, {50}), 1, 300, {{0, 300}}},
      {"nothing to cover", spoken({0, 50}, {50}), 3, 0, {}},
      {"no backgrounds", spoken({0, 50}, {50}), 0, 300, {}},
  };
  for (const auto& r : rows)
    EXPECT_EQ(vx_jobs::corner::backgrounds::slots(r.in.words, r.in.ends, r.count, r.len), r.want)
        << r.name;
}

TEST(CornerBlocks, SlotPlansFromBackgrounds) {
  using vx_jobs::corner::backgrounds::Background;
  Background photo{1, "/pics/Beach.HEIC", "/cache/aa.png", "AB12", true, 1080, 1920, 0, {}, {}};
  Background clip{2,  "/clips/city.mp4", "/clips/city.mp4", "cd34", false, 1920, 1080, 12.5,
                  {}, "City at night"};
  Background spare{3, "/clips/spare.mp4", "/clips/spare.mp4", "ef", false, 1, 1, 1, {}, {}};
  const auto s = spoken({10, 20, 400}, {});
  const Spans slots = {{0, 100}, {100, 300}};
  const std::vector<Background> backgrounds = {photo, clip, spare};
  const auto plans = vx_jobs::corner::backgrounds::slot_plans(backgrounds, slots, s.words);
  ASSERT_EQ(plans.size(), 2u) << "one per background that has a block";

  const auto& a = plans[0];
  EXPECT_EQ(a.slot, (vx_jobs::corner::broll::Slot{0, "Beach.HEIC", 0, 100, 0, 1, {}, "w0 w1"}));
  ASSERT_EQ(a.picks.size(), 1u);
  const vx_jobs::corner::broll::Candidate want_cand{vx_jobs::corner::broll::Provider::Own,
                                                    "AB12",
                                                    "You",
                                                    3600.0,
                                                    1080,
                                                    1920,
                                                    "/cache/aa.png",
                                                    true,
                                                    std::array<double, 2>{0.5, 0.5}};
  EXPECT_EQ(a.picks[0],
            (vx_jobs::corner::broll::Pick{want_cand, 0.0, 10, "your background", true}));
  EXPECT_EQ(vx_jobs::corner::broll::key(a.picks[0].cand), "own-ab12");

  // No word in 100..300: both word positions are that of the first word at
  // or after 100.
  const auto& b = plans[1];
  EXPECT_EQ(b.slot, (vx_jobs::corner::broll::Slot{1, "City at night", 100, 300, 2, 2, {}, ""}));
  EXPECT_EQ(b.picks[0].cand.duration, 12.5);
  EXPECT_FALSE(b.picks[0].cand.photo);

  const Spans late = {{500, 600}};
  EXPECT_EQ(vx_jobs::corner::backgrounds::slot_plans(backgrounds, late, s.words)[0].slot.first_word,
            0u)
      << "no word that late";

  const auto p = vx_jobs::corner::backgrounds::plan("00ff", plans);
  EXPECT_EQ(p.key, "00ff");
  EXPECT_EQ(p.slots, plans);
  EXPECT_TRUE(p.world.empty() && p.vibe.empty() && p.notes.empty());
}

class CornerBlocksFiles : public support::TempDir {};

TEST_F(CornerBlocksFiles, GoneBackgroundsAreLeftOut) {
  using vx_jobs::corner::backgrounds::Background;
  support::write(dir_ / "a.png", "x");
  support::write(dir_ / "c.mp4", "x");
  std::filesystem::create_directories(dir_ / "folder.mp4");
  vx_jobs::corner::backgrounds::Saved saved;
  for (const char* name : {"c.mp4", "gone.png", "folder.mp4", "a.png"}) {
    Background b;
    b.id = saved.items.size() + 1;
    b.path = b.file = dir_ / name;
    saved.items.push_back(b);
  }
  const auto kept = vx_jobs::corner::backgrounds::existing_saved(saved);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], saved.items[0]);
  EXPECT_EQ(kept[1], saved.items[3]);
}

TEST_F(CornerBlocksFiles, LibraryItemsKeepTheirPlaceInTheFolderAsTheirNumber) {
  namespace lib = vx_jobs::broll_library;
  const auto library = dir_ / "broll-library";
  support::write(library / "items" / "a.mp4", "x");
  support::write(library / "working" / "a.mov", "x");
  support::write(library / "items" / "c.png", "x");
  const lib::Item items[] = {
      {.id = "a1",
       .name = "Beach",
       .file = "a.mp4",
       .working = "a.mov",
       .width = 1920,
       .height = 1080,
       .duration = 4.5},
      {.id = "b2", .name = "Gone", .file = "b.mp4"},
      {.id = "e3", .name = "Escape", .file = "../../a.png"},
      {.id = "c4", .name = "Sun", .file = "c.png", .photo = true, .duration = 9},
  };
  std::vector<const lib::Item*> folder;
  for (const auto& item : items) folder.push_back(&item);
  const auto got = vx_jobs::corner::backgrounds::library_backgrounds(folder, library, 1);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].id, 1u);
  EXPECT_EQ(got[0].path, library / "items" / "a.mp4");
  EXPECT_EQ(got[0].file, library / "working" / "a.mov");
  EXPECT_EQ(got[0].library, "a1");
  EXPECT_EQ(got[0].name, "Beach");
  EXPECT_EQ(got[0].duration, 4.5);
  EXPECT_EQ(got[1].id, 4u);
  EXPECT_TRUE(got[1].photo);
  EXPECT_EQ(got[1].duration, 0.0);
}

TEST(CornerBlocks, ShownPicks) {
  using namespace vx_jobs::corner::broll;
  auto pick = [](std::string id, bool fits, double in_s) {
    Pick p;
    p.cand.id = std::move(id);
    p.fits = fits;
    p.in_s = in_s;
    return p;
  };
  const std::vector<SlotPlan> slots = {
      {{}, {pick("A", false, 1), pick("B", true, 2), pick("C", true, 3)}},
      {{}, {pick("D", true, 2)}},
      {{}, {pick("E", true, 2)}},
      {{}, {pick("F", false, 2)}},
      {{}, {pick("G", true, 2), pick("H", true, 4)}},
  };
  struct Row {
    std::string name;
    Snapshot now;
    std::vector<ShownEntry> want;
  };
  const std::vector<ShownEntry> untouched = {{pick("B", true, 2), false},
                                             {pick("D", true, 2), false},
                                             {pick("E", true, 2), false},
                                             {std::nullopt, false},
                                             {pick("G", true, 2), false}};
  const std::vector<Row> rows = {
      {"untouched: first fitting", {}, untouched},
      {"clip choice, unknown key, off, moved",
       {{{0, Clip{"own-c"}}, {1, Clip{"own-zz"}}, {2, Off{}}, {4, Clip{"own-h"}}},
        {{2, Times{0, 1, 1.5, 0}}, {4, Times{0, 1, -5, 1}}, {3, Times{0, 1, 1, 0}}}},
       {{pick("C", true, 3), true},
        {std::nullopt, true},
        {pick("E", true, 3.5), true},
        {std::nullopt, true},
        {pick("H", true, 0), true}}},
      {"off without a move shows the first fitting, not chosen", {{{2, Off{}}}, {}}, untouched},
  };
  for (const auto& r : rows) EXPECT_EQ(shown_picks(slots, r.now), r.want) << r.name;
}

}  // namespace corner_blocks_test
