// The transitions file, the edits the interface sends, and matching saved
// transitions to the joins of a plan.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "record_support.hpp"
#include "support.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/transitions_json.hpp"

namespace transitions_test {

namespace json = vx_core::json;
namespace fs = std::filesystem;
namespace tr = vx_jobs::transitions;
using tr::Item;
using tr::Kind;
using tr::Saved;

const std::string kKinds =
    "expected one of `whip`, `zoom`, `flash`, `glitch`, `blur`, `circle`, `blob`, `tiles`, "
    "`torn`, `leak`, `push`, `slide`, `zoom_in`, `zoom_out`, `spin`, `dissolve`, `dip`, "
    "`split`, `iris`, `clock`, `ink`, `pixelate`, `page`, `wipe`, `shake`";

TEST(TransitionsFile, ReadsObjectAndArrayForms) {
  const Item flash{100, 200, Kind::Flash, 3, 3, false, std::nullopt, std::nullopt};
  struct Case {
    const char* text;
    Saved want;
  } cases[] = {
      {"{}", {}},
      {"[]", {}},
      {R"({"items":[],"version":2})", {}},
      {R"({"items":[{"a_out":100,"b_in":200,"kind":"flash","frames_a":3,"frames_b":3}]})",
       {{flash}}},
      {R"({"items":[{"a_out":100,"b_in":200,"kind":"flash","frames_a":3,"frames_b":3,)"
       R"("extra":{"x":[1,null]},"sound_id":null}]})",
       {{flash}}},
      {R"([[[-1,5,"dip",0,12,true,"whoosh","#1E3F8C"]]])",
       {{{-1, 5, Kind::Dip, 0, 12, true, "whoosh", "#1E3F8C"}}}},
      {R"({"items":[[100,200,"flash",3,3]]})", {{flash}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::parse_json_bytes<Saved>(c.text), c.want) << c.text;
    EXPECT_EQ(recs::ok<Saved>(c.text), c.want) << c.text;
  }

  struct Bad {
    std::string text;
    std::string from_text;
  } bad[] = {
      {R"({"items":[{"a_out":1,"b_in":2,"frames_a":3,"frames_b":3}]})",
       "missing field `kind` at line 1 column 56"},
      {R"({"items":[{"a_out":1,"b_in":2,"kind":"fade","frames_a":3,"frames_b":3}]})",
       "unknown variant `fade`, " + kKinds + " at line 1 column 43"},
      {R"({"items":[{"a_out":1,"b_in":2,"kind":"dip","frames_a":-1,"frames_b":3}]})",
       "invalid value: integer `-1`, expected u32 at line 1 column 56"},
      {R"({"items":[{"a_out":1,"b_in":2,"kind":"dip","frames_a":1,"frames_b":3,"sound":null}]})",
       "invalid type: null, expected a boolean at line 1 column 81"},
      {R"({"items":[[1,2,"dip",3]]})",
       "invalid length 4, expected struct Item with 8 elements at line 1 column 23"},
      {R"({"items":[],"items":[]})", "duplicate field `items` at line 1 column 19"},
      {R"("items")", "invalid type: string \"items\", expected struct Saved at line 1 column 7"},
  };
  for (const auto& c : bad) {
    auto text = json::parse_json_bytes<Saved>(c.text);
    ASSERT_FALSE(text) << c.text;
    EXPECT_EQ(text.error().text(), c.from_text) << c.text;
  }
}

using TransitionsStore = support::TempDir;

TEST_F(TransitionsStore, SavesEveryKeyAndLoadsItBack) {
  const std::vector<Item> items{{100, 200, Kind::Flash, 3, 3, false, std::nullopt, std::nullopt},
                                {48000, 96000, Kind::ZoomIn, 6, 4, true, "whoosh", "#ff8800"}};
  const fs::path review = dir_ / "user" / "review";
  ASSERT_TRUE(tr::save(review, items));
  EXPECT_EQ(support::read(review / "transitions.json"), support::golden("transitions.json"));
  EXPECT_EQ(tr::load(review), items);
  EXPECT_EQ(tr::load(dir_ / "nowhere"), std::vector<Item>{});
}

TEST_F(TransitionsStore, DamagedFileIsSetAsideBeforeTheNextSave) {
  // One item of an unknown kind fails the whole file; the next save must not
  // take the other items from the user.
  const fs::path review = dir_ / "review";
  const std::string damaged =
      R"({"items":[{"a_out":1,"b_in":2,"kind":"dip","frames_a":3,"frames_b":3},)"
      R"({"a_out":5,"b_in":9,"kind":"fade","frames_a":3,"frames_b":3}]})";
  support::write(review / "transitions.json", damaged);
  EXPECT_EQ(tr::load(review), std::vector<Item>{});
  ASSERT_TRUE(tr::save(review, {}));
  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator(review))
    if (e.path().filename().string().starts_with("transitions.json.corrupt-"))
      kept.push_back(support::read(e.path()));
  EXPECT_EQ(kept, std::vector<std::string>{damaged});
}

TEST(TransitionEdit, KeepsAbsentAndNullApart) {
  using tr::Clear;
  using tr::EditOp;
  using tr::Remove;
  using tr::Set;
  using tr::TextChange;
  const TextChange keep{};
  const TextChange clear{true, std::nullopt};
  struct Case {
    const char* text;
    EditOp want;
  } cases[] = {
      {R"({"op":"set","join":2,"kind":"leak"})",
       Set{2, Kind::Leak, std::nullopt, std::nullopt, std::nullopt, keep, keep}},
      {R"({"kind":"push","frames_a":null,"sound":null,"sound_id":null,"color":"#abcdef","join":0,"op":"set"})",
       Set{0, Kind::Push, std::nullopt, std::nullopt, std::nullopt, clear, {true, "#abcdef"}}},
      {R"({"op":"set","join":1,"kind":"ink","frames_a":45,"frames_b":0,"sound":true,"sound_id":"pop"})",
       Set{1, Kind::Ink, 45, 0, true, {true, "pop"}, keep}},
      {R"(["set",3,"dip"])",
       Set{3, Kind::Dip, std::nullopt, std::nullopt, std::nullopt, keep, keep}},
      {R"(["set",3,"dip",1,2,false,null])", Set{3, Kind::Dip, 1, 2, false, clear, keep}},
      {R"({"op":"remove","join":7,"kind":"whip"})", Remove{7}},
      {R"(["remove",7])", Remove{7}},
      {R"({"op":"clear","join":1})", Clear{}},
      {R"(["clear"])", Clear{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::parse_json_bytes<EditOp>(c.text), c.want) << c.text;
    EXPECT_EQ(recs::ok<EditOp>(c.text), c.want) << c.text;
  }

  struct Bad {
    const char* text;
    std::string from_value;
  } bad[] = {
      {R"({"op":"set"})", "missing field `join`"},
      {R"({"op":"set","join":1})", "missing field `kind`"},
      {R"(["set",1])", "invalid length 1, expected struct variant EditOp::Set with 7 elements"},
      {R"(["remove"])", "invalid length 0, expected struct variant EditOp::Remove with 1 element"},
      {R"({"op":"set","join":1,"kind":"fade"})", "unknown variant `fade`, " + kKinds},
      {R"({"op":"move","join":1})",
       "unknown variant `move`, expected one of `set`, `remove`, `clear`"},
      {R"({"op":"set","join":1,"kind":"dip","frames_a":-1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"op":"set","join":1,"kind":"dip","frames_b":1.5})",
       "invalid type: floating point `1.5`, expected u32"},
      {R"({"op":"set","join":1,"kind":"dip","color":5})",
       "invalid type: integer `5`, expected a string"},
      {R"({"op":"set","join":-1,"kind":"dip"})", "invalid value: integer `-1`, expected usize"},
      {R"(7)", "invalid type: integer `7`, expected internally tagged enum EditOp"},
  };
  for (const auto& c : bad) EXPECT_EQ(recs::err<EditOp>(c.text), c.from_value) << c.text;
}

// Keeps in source samples at 1000 Hz, video frames every 10 units of pts.
vx_core::schema::plan::Keep keep_at(std::int64_t a_in, std::int64_t a_out) {
  return {{a_in}, {a_out}, a_in, a_out};
}

TEST(TransitionJoins, EntriesMatchesAndDrops) {
  vx_core::schema::plan::EditPlan plan;
  plan.keeps = {keep_at(0, 100), keep_at(200, 300), keep_at(50, 80), keep_at(400, 500)};
  plan.gaps.push_back({});
  plan.gaps.back().before = 3;
  plan.gaps.back().frames = 2;
  std::vector<std::int64_t> times;
  for (std::int64_t t = 0; t < 500; t += 10) times.push_back(t);
  const std::vector<std::int64_t> starts{0, 100, 200};

  const auto entries = tr::collect_join_entries(plan, starts, times, {0, 9});
  const std::vector<tr::JoinEntry> want{
      {0, 100, 100, 200, 10, 10, false, true},
      // The next keep starts before this one ends: reordered, not straight.
      {1, 200, 300, 50, 10, 3, false, false},
      // Output starts end early; gap frames before keep 3 hold black; keep 1
      // lies wholly between the two edges.
      {2, 0, 80, 400, 3, 10, true, false},
  };
  EXPECT_EQ(entries, want);
  EXPECT_EQ(tr::collect_join_entries(plan, starts, {}, {1, 2}).at(0).left_frames, 0u);
  EXPECT_EQ(tr::collect_join_entries(plan, starts, times, {1, 2}).size(), 1u);

  // Tolerance: trunc(100 * 0.15) = 15 samples on each side.
  auto item = [](std::int64_t a_out, std::int64_t b_in) {
    return Item{a_out, b_in, Kind::Dip, 3, 3, false, std::nullopt, std::nullopt};
  };
  const std::vector<tr::JoinEntry> twins{{0, 0, 100, 200, 1, 1, false, true},
                                         {1, 0, 110, 190, 1, 1, false, true},
                                         {2, 0, 100, 210, 1, 1, true, true}};
  EXPECT_EQ(tr::match_join(item(105, 195), twins, 100), 0u);  // equal sums: the earlier
  EXPECT_EQ(tr::match_join(item(109, 191), twins, 100), 1u);
  const std::span<const tr::JoinEntry> first(twins.data(), 1);
  EXPECT_EQ(tr::match_join(item(115, 185), first, 100), 0u);
  EXPECT_EQ(tr::match_join(item(116, 200), first, 100), std::nullopt);
  EXPECT_EQ(tr::match_join(item(100, 184), first, 100), std::nullopt);

  const std::vector<Item> saved{item(100, 209), item(105, 195), item(0, 0)};
  const auto placed = tr::placed_items(saved, twins, 100);
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[0].join, std::nullopt);  // its join holds black
  EXPECT_EQ(placed[1].join, 0u);
  EXPECT_EQ(placed[1].item, saved[1]);
  EXPECT_EQ(placed[2].join, std::nullopt);

  std::vector<Item> left = saved;
  tr::drop_join_items(left, twins, 100, 0);
  EXPECT_EQ(left, (std::vector<Item>{saved[0], saved[2]}));
  tr::drop_join_items(left, twins, 100, 2);
  EXPECT_EQ(left, std::vector<Item>{saved[2]});
}

}  // namespace transitions_test
