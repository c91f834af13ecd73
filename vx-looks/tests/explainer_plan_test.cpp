// The explainer's slide plan: its records read from AI answers and plan
// files, its file names, the word check and the drawn form of an element.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_support.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"
#include "vx_looks/explainer_json.hpp"

namespace explainer_plan_test {

using namespace vx_jobs::explainer;
namespace json = vx_core::json;
using recs::outcome;

// The twelve keys every element carries, for a "tags" element at word 4.
constexpr std::string_view kTags =
    R"("type":"tags","appear_word":4,"tags":["Film daily","Even tired"],"counter_value":0,)"
    R"("counter_prefix":"","counter_suffix":"","counter_label":"","cards":[],"rows":[],)"
    R"("progress_filled":0,"progress_total":0,"progress_label":"")";

std::string element(std::string_view more = "") {
  return "{" + std::string(kTags) + std::string(more) + "}";
}

TEST(ExplainerPlan, ReadsEveryRecordByItsRules) {
  const std::string tags_written =
      R"(= {"type":"tags","appear_word":4,"tags":["Film daily","Even tired"],"counter_value":0.0,)"
      R"("counter_prefix":"","counter_suffix":"","counter_label":"","cards":[],"rows":[],)"
      R"("progress_filled":0,"progress_total":0,"progress_label":""})";
  recs::expect_outcomes({
      // The three late lists may be left out, and are left out again.
      {&outcome<Element>, element(), tags_written},
      {&outcome<Element>, element(R"(,"item_words":[],"row_numbers":[],"spoken_words":[])"),
       tags_written},
      {&outcome<Element>, element(R"(,"item_words":[3,null,9])"),
       tags_written.substr(0, tags_written.size() - 1) + R"(,"item_words":[3,null,9]})"},
      {&outcome<Element>, R"(["rows",2,[],0,"","","",[],["One","Two"],0,0,""])",
       R"(= {"type":"rows","appear_word":2,"tags":[],"counter_value":0.0,"counter_prefix":"",)"
       R"("counter_suffix":"","counter_label":"","cards":[],"rows":["One","Two"],)"
       R"("progress_filled":0,"progress_total":0,"progress_label":""})"},
      {&outcome<Element>, R"(["rows",2,[],0,"","","",[],[],0,0])",
       "invalid length 11, expected struct Element with 15 elements at line 1 column 34"},
      // Every required key is required whatever the type.
      {&outcome<Element>,
       R"({"type":"tags","appear_word":4,"tags":[],"counter_prefix":"","counter_suffix":"",)"
       R"("counter_label":"","cards":[],"rows":[],"progress_filled":0,"progress_total":0,)"
       R"("progress_label":""})",
       "missing field `counter_value` at line 1 column 180"},
      {&outcome<Element>, element(R"(,"colour":1)"),
       "unknown field `colour`, expected one of `type`, `appear_word`, `tags`, `counter_value`, "
       "`counter_prefix`, `counter_suffix`, `counter_label`, `cards`, `rows`, "
       "`progress_filled`, `progress_total`, `progress_label`, `item_words`, `row_numbers`, "
       "`spoken_words` at line 1 column 231"},
      {&outcome<Element>, R"({"type":"tags","appear_word":-1})",
       "invalid value: integer `-1`, expected usize at line 1 column 31"},
      {&outcome<Element>,
       R"({"type":"progress","appear_word":1,"tags":[],"counter_value":0,)"
       R"("counter_prefix":"","counter_suffix":"","counter_label":"",)"
       R"("cards":[],"rows":[],"progress_filled":0,"progress_total":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 190"},
      {&outcome<Element>, element(R"(,"row_numbers":[1.5])"),
       "invalid type: floating point `1.5`, expected u32 at line 1 column 241"},
      {&outcome<Card>, R"({"title":"Old","caption":"slow"})",
       R"(= {"title":"Old","caption":"slow"})"},
      {&outcome<Card>, R"(["Old"])",
       "invalid length 1, expected struct Card with 2 elements at line 1 column 7"},
      {&outcome<Card>, R"({"title":"Old","caption":"slow","colour":"red"})",
       "unknown field `colour`, expected `title` or `caption` at line 1 column 40"},
      {&outcome<Slide>,
       R"({"label":"Gear","headline":"h","accent_word":"h","appear_word":1,)"
       R"("elements":[]})",
       "missing field `number` at line 1 column 79"},
      {&outcome<Slide>, R"([1,"Gear","Stop Worrying","Worrying",12,[]])",
       R"(= {"number":1,"label":"Gear","headline":"Stop Worrying","accent_word":"Worrying",)"
       R"("appear_word":12,"elements":[]})"},
      {&outcome<Plan>, R"({"shrink_at_word":3,"grow_at_word":40,"slides":[]})",
       R"(= {"shrink_at_word":3,"grow_at_word":40,"slides":[]})"},
      {&outcome<Plan>, R"([3,40,[]])", R"(= {"shrink_at_word":3,"grow_at_word":40,"slides":[]})"},
      {&outcome<Plan>, R"({"shrink_at_word":3,"grow_at_word":40,"slides":[],"hook":1})",
       "unknown field `hook`, expected one of `shrink_at_word`, `grow_at_word`, `slides` at line "
       "1 column 56"},
      {&outcome<Plan>, R"({"shrink_at_word":3,"grow_at_word":40,"shrink_at_word":4,"slides":[]})",
       "duplicate field `shrink_at_word` at line 1 column 54"},
  });
}

// A plan as the AI answers it, written to its file and read back.
Plan answered_plan() {
  Element rows;
  rows.type = "rows";
  rows.appear_word = 9;
  rows.rows = {"Light", "Sound"};
  rows.item_words = {9, std::nullopt};
  rows.row_numbers = {1, 2};
  rows.spoken_words = {9, 12};
  Element counter;
  counter.type = "counter";
  counter.appear_word = 14;
  counter.counter_value = 12.5;
  counter.counter_suffix = "K";
  counter.counter_label = "views";
  Element cards;
  cards.type = "cards";
  cards.appear_word = 20;
  cards.cards = {{"Before", "slow edits"}, {"After", "one take"}};
  return Plan{3,
              30,
              {Slide{1, "The setup", "Light Beats Gear", "Light", 8, {rows, counter}},
               Slide{2, "Proof", "Two Ways", "Ways", 18, {cards}}}};
}

TEST(ExplainerPlan, PlanFileIsWrittenPrettyAndReadsBack) {
  recs::TempDir dir;
  const std::vector<std::string> words = {"Light", "beats", "gear"};
  const std::string key = plan_key(words);
  ASSERT_EQ(key.size(), 32u);
  // The key belongs to one exact word list.
  EXPECT_NE(plan_key(std::vector<std::string>{"Light", "beatsgear"}), key);
  EXPECT_NE(plan_key(std::vector<std::string>{"Light", "beats", "gear", ""}), key);
  EXPECT_EQ(plan_path(dir.path(), key).filename(), "plan_" + key + ".json");
  EXPECT_EQ(words_path(dir.path(), key).parent_path(), dir.path() / "explainer");

  const Plan plan = answered_plan();
  const auto file = plan_path(dir.path(), key);
  ASSERT_TRUE(vx_core::files::save_json(file, plan));
  EXPECT_EQ(recs::read_file(file), recs::read_file(recs::golden("explainer_plan.json")));
  auto back = vx_core::files::load_json<Plan>(file);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, plan);
}

TEST(ExplainerPlan, AnswersNamingWordsPastTheVideoAreRefused) {
  struct Row {
    void (*change)(Plan&);
    std::string want;
  };
  const Row rows[] = {
      {[](Plan&) {}, "ok"},
      {[](Plan& p) { p.grow_at_word = 40; },
       "The slide plan names word 40 as its grow point, but the video has 40 words."},
      {[](Plan& p) { p.slides[1].appear_word = 41; },
       "The slide plan names word 41 as the start of slide 2, but the video has 40 words."},
      {[](Plan& p) { p.slides[0].elements[1].appear_word = 99; },
       "The slide plan names word 99 as the start of element 2 of slide 1, but the video has 40 "
       "words."},
      {[](Plan& p) { p.slides[0].elements[0].item_words[1] = 40; },
       "The slide plan names word 40 as item 2 of element 1 of slide 1, but the video has 40 "
       "words."},
      {[](Plan& p) { p.slides[0].elements[0].spoken_words[0] = 50; },
       "The slide plan names word 50 as the spoken start of item 1 of element 1 of slide 1, but "
       "the video has 40 words."},
  };
  for (const auto& r : rows) {
    Plan p = answered_plan();
    r.change(p);
    auto checked = check_words(p, 40);
    EXPECT_EQ(checked ? "ok" : checked.error(), r.want);
  }
  EXPECT_EQ(check_words(Plan{0, 0, {}}, 1).has_value(), true);
  EXPECT_EQ(check_words(Plan{0, 0, {}}, 0).error(),
            "The slide plan names word 0 as its shrink point, but the video has 0 words.");
}

TEST(ExplainerPlan, DrawnElementTradesItsWordListsForTimes) {
  const Element rows = answered_plan().slides[0].elements[0];
  const ItemTime items[] = {{4.5, 9, true, false}, {6.25, 12, false, true}};
  EXPECT_EQ(json::write(drawn_element(rows, 4.5, items), vx_core::record::Layout::Compact),
            R"({"appear_word":9,"cards":[],"counter_label":"","counter_prefix":"",)"
            R"("counter_suffix":"","counter_value":0.0,)"
            R"("items":[{"hand":false,"matched":true,"t":4.5,"word":9},)"
            R"({"hand":true,"matched":false,"t":6.25,"word":12}],)"
            R"("progress_filled":0,"progress_label":"","progress_total":0,)"
            R"("row_numbers":[1,2],"rows":["Light","Sound"],"t":4.5,"tags":[],"type":"rows"})");
}

}  // namespace explainer_plan_test
