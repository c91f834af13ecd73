// The zoom strength's undo and redo: the steps file in the job's "review"
// folder and the strength command's edits over it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../vx-jobs/tests/record_support.hpp"
#include "support.hpp"
#include "vx_app/edits/motion.hpp"
#include "vx_app/edits/motion_json.hpp"

namespace motion_strength_test {

namespace fs = std::filesystem;
namespace am = vx_app::motion;
using vx_jobs::motion::Strength;

TEST(StrengthStepsJson, ListsOfPairsEitherLeftOut) {
  EXPECT_EQ(recs::ok<am::StrengthSteps>("{}"), am::StrengthSteps{});
  EXPECT_EQ(recs::ok<am::StrengthSteps>(R"([[["subtle",115]]])"),
            (am::StrengthSteps{{{Strength::Subtle, 115}}, {}}));
  EXPECT_EQ(recs::err<am::StrengthSteps>(R"({"undo":[["loud",10]]})"),
            "unknown variant `loud`, expected one of `subtle`, `normal`, `punchy`");
  EXPECT_EQ(recs::err<am::StrengthSteps>(R"({"undo":[["normal",130,1]]})"),
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(recs::err<am::StrengthSteps>(R"({"redo":[["normal"]]})"),
            "invalid length 1, expected a tuple of size 2");
}

TEST(StrengthSteps, SetUndoAndRedoMoveBetweenTheStacksAndTheFile) {
  vx_app::testing::TempDir dir;
  const fs::path review = dir / "review";
  am::StrengthSteps steps = am::load_strength_steps(review);
  const am::StrengthStep start{Strength::Normal, 130};

  auto tree = [](std::string_view text) { return recs::tree(text); };
  EXPECT_EQ(am::strength_edit(tree(R"({"op":"undo"})"), start, steps).error(), "nothing to undo");
  EXPECT_FALSE(fs::exists(am::strength_path(review)));

  auto now = am::strength_edit(tree(R"({"op":"set","strength":"punchy"})"), start, steps);
  ASSERT_EQ(now, (am::StrengthStep{Strength::Punchy, 140}));
  ASSERT_TRUE(am::save_strength_steps(review, steps));
  EXPECT_EQ(recs::read_file(am::strength_path(review)), R"({"undo":[["normal",130]],"redo":[]})");

  now = am::strength_edit(tree(R"({"op":"undo"})"), *now, steps);
  ASSERT_EQ(now, start);
  ASSERT_TRUE(am::save_strength_steps(review, steps));
  EXPECT_EQ(recs::read_file(am::strength_path(review)), R"({"undo":[],"redo":[["punchy",140]]})");
  EXPECT_EQ(am::load_strength_steps(review), steps);

  now = am::strength_edit(tree(R"({"op":"redo"})"), *now, steps);
  EXPECT_EQ(now, (am::StrengthStep{Strength::Punchy, 140}));
  EXPECT_EQ(am::strength_edit(tree(R"({"op":"redo"})"), *now, steps).error(), "nothing to redo");

  // A set after an undo empties redo.
  now = am::strength_edit(tree(R"({"op":"undo"})"), *now, steps);
  now = am::strength_edit(tree(R"({"op":"set","strength":{"subtle":null}})"), *now, steps);
  EXPECT_EQ(now, (am::StrengthStep{Strength::Subtle, 115}));
  EXPECT_EQ(steps, (am::StrengthSteps{{start}, {}}));
}

TEST(StrengthSteps, RefusedEditsLeaveTheStepsAlone) {
  am::StrengthSteps steps{{{Strength::Subtle, 115}}, {}};
  const am::StrengthSteps before = steps;
  const am::StrengthStep now{Strength::Normal, 130};
  const struct {
    const char* edit;
    const char* why;
  } cases[] = {
      {R"({"op":"reset"})", "not a zoom strength edit: reset"},
      {R"({"op":1})", "not a zoom strength edit: "},
      {R"([1])", "not a zoom strength edit: "},
      {R"({"op":"set"})", "invalid type: null, expected string or map"},
      {R"({"op":"set","strength":true})", "invalid type: boolean `true`, expected string or map"},
      {R"({"op":"set","strength":"strong"})",
       "unknown variant `strong`, expected one of `subtle`, `normal`, `punchy`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(am::strength_edit(recs::tree(c.edit), now, steps).error(), c.why) << c.edit;
    EXPECT_EQ(steps, before) << c.edit;
  }
}

TEST(StrengthSteps, ADamagedFileIsSetAsideAndCountsAsEmpty) {
  vx_app::testing::TempDir dir;
  const fs::path review = dir / "review";
  recs::write_file(am::strength_path(review), R"({"undo":[["loud",10]]})");
  EXPECT_EQ(am::load_strength_steps(review), am::StrengthSteps{});
  EXPECT_FALSE(fs::exists(am::strength_path(review)));
  EXPECT_EQ(std::distance(fs::directory_iterator(review), fs::directory_iterator()), 1);

  // A folder in the file's place: the write fails with the path in front.
  fs::create_directories(am::strength_path(review) / "x");
  auto saved = am::save_strength_steps(review, {});
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with(am::strength_path(review).string() + ": "))
      << saved.error();
}

}  // namespace motion_strength_test
