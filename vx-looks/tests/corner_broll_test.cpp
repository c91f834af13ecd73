// The corner layout's B-roll: the plan and edits records, what a block shows
// and where it lies, their files, and the block edit operation.

#include <gtest/gtest.h>

#include <string>

#include "record_support.hpp"
#include "support.hpp"
#include "vx_core/json.hpp"
#include "vx_core/ops.hpp"
#include "vx_looks/corner/broll.hpp"
#include "vx_looks/corner/broll_json.hpp"

namespace corner_broll_test {

using namespace vx_jobs::corner::broll;
namespace fs = std::filesystem;
namespace json = vx_core::json;

Candidate own(std::string id, std::string file) {
  return {Provider::Own,
          std::move(id),
          "You",
          12.5,
          1920,
          1080,
          std::move(file),
          false,
          std::array<double, 2>{0.5, 0.5}};
}

SlotPlan block(std::int64_t start, std::int64_t end, std::vector<bool> fits) {
  SlotPlan s{{0, "Beach", start, end, 3, 7, {}, "we went to the beach"}, {}};
  for (std::size_t i = 0; i < fits.size(); ++i)
    s.picks.push_back({own("Fp" + std::to_string(i), "/b/" + std::to_string(i) + ".mov"), 0, 10,
                       "your background", fits[i]});
  return s;
}

TEST(CornerBrollJson, ReadingRules) {
  using recs::outcome;
  const std::string cand =
      R"({"provider":"own","id":"AB12","author":"You","duration":3600,"width":1080,)"
      R"("height":1920,"hd_url":"/cache/ab.png"})";
  const std::string cand_written =
      R"(= {"provider":"own","id":"AB12","author":"You","duration":3600.0,"width":1080,)"
      R"("height":1920,"hd_url":"/cache/ab.png","photo":false,"subject":null})";
  recs::expect_outcomes({
      {&outcome<Candidate>, cand, cand_written},
      {&outcome<Candidate>, support::with(cand, "own", "folder"), cand_written},
      {&outcome<Candidate>, support::with(cand, "own", "Own"),
       "unknown variant `Own`, expected `folder` or `own` at line 1 column 17"},
      {&outcome<Candidate>, support::with(cand, "}", R"(,"subject":[0.5]})"),
       "invalid length 1, expected an array of length 2 at line 1 column 128"},
      {&outcome<Pick>, R"({"cand":)" + cand + R"(,"in_s":0,"score":300,"reason":"","fits":true})",
       "invalid value: integer `300`, expected u8 at line 1 column 142"},
      {&outcome<Slot>,
       R"({"topic":0,"title":"Beach","start":0,"end":48000,"first_word":3,"last_word":3})",
       "missing field `text` at line 1 column 78"},
      {&outcome<Slot>,
       R"({"topic":-1,"title":"Beach","start":0,"end":48000,"first_word":3,"last_word":3})",
       "invalid value: integer `-1`, expected usize at line 1 column 11"},
      {&outcome<Plan>, R"({"key":"k","world":"","vibe":"","slots":[],"notes":[]})",
       R"(= {"key":"k","world":"","vibe":"","slots":[],"notes":[]})"},
      {&outcome<Times>, R"({"start":0,"end":48000})",
       R"(= {"start":0,"end":48000,"head_s":0.0,"row":0})"},
      {&outcome<Times>, "[0,48000]", R"(= {"start":0,"end":48000,"head_s":0.0,"row":0})"},
      {&outcome<Times>, "[0]",
       "invalid length 1, expected struct Times with 4 elements at line 1 column 3"},
      {&outcome<Snapshot>, "{}", R"(= {"choices":{},"times":{}})"},
      {&outcome<Snapshot>, R"({"choices":{"2":{"kind":"off","key":"b12"}}})",
       R"(= {"choices":{"2":{"kind":"off"}},"times":{}})"},
      {&outcome<Snapshot>, R"({"choices":{"1":{"score":3,"key":"own-b12","kind":"clip"}}})",
       R"(= {"choices":{"1":{"kind":"clip","key":"own-b12"}},"times":{}})"},
      {&outcome<Snapshot>, R"({"times":{"ab":{"start":0,"end":1}}})",
       "invalid value: expected key to be a number in quotes at line 1 column 12"},
      {&outcome<Choice>, R"({"kind":"clip"})", "missing field `key` at line 1 column 15"},
      {&outcome<Choice>, R"({"key":"b12"})", "missing field `kind` at line 1 column 13"},
      {&outcome<Choice>, R"(["clip","b12"])", R"(= {"kind":"clip","key":"b12"})"},
      {&outcome<Choice>, R"(["off"])", R"(= {"kind":"off"})"},
      {&outcome<Choice>, R"(["off",1])", "trailing characters at line 1 column 8"},
      {&outcome<Edits>, "{}",
       R"(= {"plan":"","now":{"choices":{},"times":{}},"undo":[],"redo":[]})"},
  });
}

TEST(CornerBroll, KeysAndFiles) {
  EXPECT_EQ(key(own("3F9Ab", "/x.mov")), "own-3f9ab");
  const struct {
    const char* hd_url;
    bool local;
  } cases[] = {{"/cache/ab.png", true},
               {"https://cdn.example.com/clip.mp4", false},
               {"file:///cache/ab.png", false},
               {"cache/ab.png", false},
               {"", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(local_file(own("a", c.hd_url)),
              c.local ? std::optional(fs::path(c.hd_url)) : std::nullopt)
        << c.hd_url;
  }
}

TEST(CornerBroll, WhatABlockShowsAndWhereItLies) {
  const SlotPlan none_fit = block(0, 100, {false, false});
  const SlotPlan second_fits = block(0, 100, {false, true, true});
  EXPECT_EQ(auto_pick(none_fit), nullptr);
  EXPECT_EQ(auto_pick(second_fits), &second_fits.picks[1]);

  Snapshot now;
  EXPECT_EQ(shown(second_fits, 4, now), &second_fits.picks[1]);
  now.choices[4] = Clip{"own-fp0"};
  EXPECT_EQ(shown(second_fits, 4, now), &second_fits.picks[0]);
  now.choices[4] = Clip{"own-gone"};
  EXPECT_EQ(shown(second_fits, 4, now), nullptr);
  now.choices[4] = Off{};
  EXPECT_EQ(shown(second_fits, 4, now), nullptr);
  EXPECT_EQ(shown(second_fits, 5, now), &second_fits.picks[1]);

  EXPECT_EQ(placing(second_fits, 4, now), (Times{0, 100, 0.0, 0}));
  now.times[4] = Times{50, 150, 1.5, 2};
  EXPECT_EQ(placing(second_fits, 4, now), (Times{50, 150, 1.5, 2}));
}

using BrollFiles = support::TempDir;

TEST_F(BrollFiles, PlanAndEditsSavedAndLoadedBack) {
  Plan plan{"0123456789abcdef01234567", "", "", {block(0, 48000, {true})}, {}};
  plan.slots[0].picks[0].cand.photo = true;
  plan.slots[0].picks[0].cand.subject.reset();
  const fs::path work = dir_ / "work";
  EXPECT_EQ(plan_path(work, plan.key), work / "corner" / "broll_0123456789abcdef01234567.json");
  EXPECT_EQ(load_plan(work, plan.key), std::nullopt);
  ASSERT_TRUE(save_plan(work, plan));
  EXPECT_EQ(support::read(plan_path(work, plan.key)), support::golden("corner_broll_plan.json"));
  EXPECT_EQ(load_plan(work, plan.key), plan);
  support::write(plan_path(work, "damaged"), R"({"key":"damaged"})");
  EXPECT_EQ(load_plan(work, "damaged"), std::nullopt);

  const fs::path review = dir_ / "review";
  EXPECT_EQ(load_edits(review, plan.key), (Edits{plan.key, {}, {}, {}}));
  Edits edits{plan.key, {}, {Snapshot{}}, {}};
  edits.now.choices[0] = Off{};
  edits.now.choices[3] = Clip{"own-fp0"};
  edits.now.times[3] = Times{100, 200, 0.5, 1};
  ASSERT_TRUE(save_edits(review, edits));
  EXPECT_EQ(support::read(review / "broll.json"), support::golden("corner_broll_edits.json"));
  EXPECT_EQ(load_edits(review, plan.key), edits);
  // Edits made for another plan are not carried over.
  EXPECT_EQ(load_edits(review, "other"), (Edits{"other", {}, {}, {}}));
}

TEST_F(BrollFiles, DamagedEditsAreKeptWhenSavedAgain) {
  const fs::path review = dir_ / "review";
  const std::string damaged = R"({"plan":"k","now":{"choices":{"x":{"kind":"off"}}}})";
  support::write(review / "broll.json", damaged);
  EXPECT_EQ(load_edits(review, "k"), (Edits{"k", {}, {}, {}}));
  ASSERT_TRUE(save_edits(review, Edits{"k", {}, {}, {}}));
  EXPECT_EQ(support::set_aside_copy(review / "broll.json"), damaged);
}

TEST(CornerBrollOps, Decoded) {
  const struct {
    const char* text;
    EditOp want;
  } cases[] = {
      {R"({"op":"undo","slot":4,"x":[1]})", vx_jobs::steps::Undo{}},
      {R"(["redo"])", vx_jobs::steps::Redo{}},
      {R"({"op":"swap","slot":1,"key":"own-ab"})", Swap{1, "own-ab"}},
      {R"({"op":"move","slot":2,"at":48000})", Move{2, 48000, std::nullopt}},
      {R"({"op":"move","slot":2,"at":48000,"row":null})", Move{2, 48000, std::nullopt}},
      {R"(["move",2,48000])", Move{2, 48000, std::nullopt}},
      {R"(["move",2,-5,1])", Move{2, -5, 1u}},
      {R"({"op":"trim","slot":0,"start":10,"end":20})", Trim{0, 10, 20}},
      {R"({"op":"restore","slot":3})", Restore{3}},
  };
  for (const auto& c : cases) {
    auto got = vx_core::ops::decode<EditOp>(json::parse(c.text).value());
    ASSERT_TRUE(got) << c.text << ": " << got.error();
    EXPECT_EQ(*got, c.want) << c.text;
  }
  const support::Case refused[] = {
      {R"(["move",2])", "invalid length 1, expected struct variant EditOp::Move with 3 elements"},
      {R"(["move",2,48000,1,0])", "invalid length 4, expected 3 elements in sequence"},
      {R"(["undo",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"({"op":"trim","slot":0,"start":0})", "missing field `end`"},
      {R"({"op":"swap","slot":-1,"key":"a"})", "invalid value: integer `-1`, expected usize"},
      {R"({"op":"delete","slot":1.5})", "invalid type: floating point `1.5`, expected usize"},
      {R"({"op":"move","slot":0,"at":0,"row":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"op":"trim","slot":0,"start":1.5,"end":2})",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"op":1})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"op":"Swap"})",
       "unknown variant `Swap`, expected one of `swap`, `delete`, `restore`, `move`, `trim`, "
       "`undo`, `redo`"},
  };
  for (const auto& c : refused) {
    auto got = vx_core::ops::decode<EditOp>(json::parse(c.text).value());
    EXPECT_EQ(got ? "ok" : got.error(), c.want) << c.text;
  }
  // The history keeps an operation with its keys, a row left out as null.
  auto written = json::to_value(EditOp{Move{2, 48000, std::nullopt}});
  ASSERT_TRUE(written);
  EXPECT_EQ(json::write(*written, vx_core::record::Layout::Compact),
            R"({"at":48000,"op":"move","row":null,"slot":2})");
}

}  // namespace corner_broll_test
