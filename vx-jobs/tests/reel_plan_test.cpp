// The reel's graphics plan: its records read from AI answers and plan files,
// and the word check that guards every use of an answer.

#include <gtest/gtest.h>

#include <string>

#include "record_support.hpp"
#include "vx_core/files.hpp"
#include "vx_jobs/reel_json.hpp"

namespace reel_plan_test {

using namespace vx_jobs::reel;
using recs::outcome;

constexpr std::string_view kTitleScene =
    R"({"type":"title","word":20,"end_word":26,"chip":"SOURCE","badge":"","title":"The Study",)"
    R"("line":"Stanford, 2019","items":[]})";

TEST(ReelPlan, ReadsEveryRecordByItsRules) {
  recs::expect_outcomes({
      {&outcome<Plan>, R"({"hook_word":0,"moments":[],"chips":[],"scenes":[]})",
       R"(= {"hook_word":0,"moments":[],"chips":[],"scenes":[]})"},
      {&outcome<Plan>, R"([2,[[12]],[[4,"NO GEAR"]],[]])",
       R"(= {"hook_word":2,"moments":[{"word":12}],"chips":[{"word":4,"text":"NO GEAR"}],)"
       R"("scenes":[]})"},
      {&outcome<Plan>, R"([2,[],[]])",
       "invalid length 3, expected struct Plan with 4 elements at line 1 column 9"},
      {&outcome<Plan>, R"({"hook_word":-1,"moments":[],"chips":[],"scenes":[]})",
       "invalid value: integer `-1`, expected usize at line 1 column 15"},
      {&outcome<Plan>, R"({"hook_word":2.5,"moments":[],"chips":[],"scenes":[]})",
       "invalid type: floating point `2.5`, expected usize at line 1 column 16"},
      {&outcome<Plan>, R"({"hook_word":0,"moments":[],"chips":[],"scenes":[],"mood":"x"})",
       "unknown field `mood`, expected one of `hook_word`, `moments`, `chips`, `scenes` at line 1 "
       "column 57"},
      {&outcome<Moment>, "[12]", R"(= {"word":12})"},
      {&outcome<Moment>, R"({"word":12,"word":13})", "duplicate field `word` at line 1 column 17"},
      {&outcome<ChipPlan>, R"({"word":4,"label":"X"})",
       "unknown field `label`, expected `word` or `text` at line 1 column 17"},
      {&outcome<Scene>, std::string(kTitleScene), "= " + std::string(kTitleScene)},
      {&outcome<Scene>,
       R"({"type":"tiles","word":3,"end_word":5,"chip":"","title":"","line":"","items":[]})",
       "missing field `badge` at line 1 column 80"},
      {&outcome<Scene>, R"({"type":"tiles","color":1})",
       "unknown field `color`, expected one of `type`, `word`, `end_word`, `chip`, `badge`, "
       "`title`, `line`, `items` at line 1 column 23"},
      {&outcome<Item>, R"({"word":7,"icon":"x","title":"Mail","line":"New order"})",
       R"(= {"word":7,"icon":"x","title":"Mail","line":"New order"})"},
      {&outcome<Item>, R"([7,"★","Mail"])",
       "invalid length 3, expected struct Item with 4 elements at line 1 column 16"},
  });
}

Plan planned() {
  return Plan{1,
              {{12}},
              {{4, "NO GEAR"}, {9, "JUST LIGHT"}},
              {Scene{"notifications",
                     14,
                     18,
                     "INBOX",
                     "9+ NEW",
                     "",
                     "",
                     {{14, "♥", "Mia", "loved your reel"}, {16, "$", "Shop", "new order"}}}}};
}

TEST(ReelPlan, PlanFileIsWrittenPrettyAndReadsBack) {
  recs::TempDir dir;
  const auto file = dir.path() / "reel" / "plan_0123456789abcdef0123456789abcdef.json";
  ASSERT_TRUE(vx_core::files::save_json(file, planned()));
  EXPECT_EQ(recs::read_file(file), recs::read_file(recs::golden("reel_plan.json")));
  auto back = vx_core::files::load_json<Plan>(file);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, planned());
}

TEST(ReelPlan, AnswersNamingWordsPastTheVideoAreRefused) {
  struct Row {
    void (*change)(Plan&);
    std::string want;
  };
  const Row rows[] = {
      {[](Plan&) {}, "ok"},
      {[](Plan& p) { p.hook_word = 30; },
       "The reel plan names word 30 as its hook, but the video has 30 words."},
      {[](Plan& p) { p.chips[1].word = 31; },
       "The reel plan names word 31 as chip 2, but the video has 30 words."},
      {[](Plan& p) { p.scenes[0].end_word = 30; },
       "The reel plan names word 30 as the end of scene 1, but the video has 30 words."},
      {[](Plan& p) { p.scenes[0].items[1].word = 99; },
       "The reel plan names word 99 as item 2 of scene 1, but the video has 30 words."},
  };
  for (const auto& r : rows) {
    Plan p = planned();
    r.change(p);
    auto checked = check_words(p, 30);
    EXPECT_EQ(checked ? "ok" : checked.error(), r.want);
  }
  EXPECT_EQ(check_words(planned(), 1).error(),
            "The reel plan names word 1 as its hook, but the video has 1 word.");
}

}  // namespace reel_plan_test
