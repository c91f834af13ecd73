// The user's slide edits: the records of "slides.json", the slide edit
// operations, loading and saving the file, slide keys, the edits laid over
// the AI's explainer plan as words are cut and restored, and their
// corrections.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "record_support.hpp"
#include "vx_core/json.hpp"
#include "vx_looks/slide_edits_json.hpp"

namespace slide_edits_test {

using namespace vx_jobs::slide_edits;
namespace explainer = vx_jobs::explainer;
namespace fs = std::filesystem;
namespace json = vx_core::json;
using recs::outcome;

constexpr std::string_view kGear =
    R"({"label":"Second","headline":"Stop Worrying About Gear","accent_word":"Gear","word":42})";

TEST(SlideEditsRecords, ReadFromText) {
  const std::string gear_written =
      R"(= {"label":"Second","headline":"Stop Worrying About Gear","accent_word":"Gear",)"
      R"("word":42,"elements":[]})";
  const std::string tags_written =
      R"({"type":"tags","word":51,"tags":["Film daily"],"counter_value":0.0,"counter_prefix":"",)"
      R"("counter_suffix":"","counter_label":"","cards":[],"rows":[],"progress_filled":0,)"
      R"("progress_total":0,"progress_label":""})";
  recs::expect_outcomes({
      {&outcome<SlideContent>, std::string(kGear), gear_written},
      {&outcome<SlideContent>,
       R"({"label":"Second","headline":"Stop","accent_word":"Gear","word":42.0})",
       "invalid type: floating point `42.0`, expected u32 at line 1 column 68"},
      {&outcome<SlideContent>, R"({"label":"Second","headline":"Stop","accent_word":"Gear"})",
       "missing field `word` at line 1 column 57"},
      {&outcome<SlideContent>, R"(["Second","Stop","Gear"])",
       "invalid length 3, expected struct SlideContent with 5 elements at line 1 column 24"},
      {&outcome<ElementEdit>, R"({"type":"tags","word":51,"tags":["Film daily"]})",
       "= " + tags_written},
      {&outcome<ElementEdit>, R"(["tags",51,["Film daily"]])", "= " + tags_written},
      {&outcome<ElementEdit>, R"(["tags"])",
       "invalid length 1, expected struct ElementEdit with 13 elements at line 1 column 8"},
      {&outcome<ElementEdit>,
       R"({"type":"rows","word":7,"rows":["One","Two"],"item_words":[null,9]})",
       R"(= {"type":"rows","word":7,"tags":[],"counter_value":0.0,"counter_prefix":"",)"
       R"("counter_suffix":"","counter_label":"","cards":[],"rows":["One","Two"],)"
       R"("progress_filled":0,"progress_total":0,"progress_label":"","item_words":[null,9]})"},
      {&outcome<ElementEdit>, R"({"type":"counter","word":3,"counter_value":null})",
       "invalid type: null, expected f64 at line 1 column 47"},
      {&outcome<ElementEdit>, R"({"type":"tags","word":1,"tags":null})",
       "invalid type: null, expected a sequence at line 1 column 35"},
      {&outcome<ElementEdit>, R"({"type":"tags","word":1,"note":""})",
       "unknown field `note`, expected one of `type`, `word`, `tags`, `counter_value`, "
       "`counter_prefix`, `counter_suffix`, `counter_label`, `cards`, `rows`, "
       "`progress_filled`, `progress_total`, `progress_label`, `item_words` at line 1 column 30"},
      // An added slide: "from" and "claude" absent or null, written as null.
      {&outcome<SlideEdit>, R"({"id":2,"slide":)" + std::string(kGear) + "}",
       R"(= {"id":2,"from":null,"slide":{"label":"Second","headline":"Stop Worrying About Gear",)"
       R"("accent_word":"Gear","word":42,"elements":[]},"claude":null})"},
      {&outcome<SlideEdit>,
       R"({"id":2,"from":null,"slide":)" + std::string(kGear) + R"(,"claude":null})",
       R"(= {"id":2,"from":null,"slide":{"label":"Second","headline":"Stop Worrying About Gear",)"
       R"("accent_word":"Gear","word":42,"elements":[]},"claude":null})"},
      {&outcome<SlideEdit>, R"([2])",
       "invalid length 2, expected struct SlideEdit with 4 elements at line 1 column 3"},
      {&outcome<SlideEdit>, R"({"from":3,"slide":)" + std::string(kGear) + "}",
       "missing field `id` at line 1 column 106"},
      {&outcome<Step>, R"({"snap":{}})",
       R"(= {"snap":{"slides":[],"deleted":[],"grow":null,)"
       R"("next_id":0},"correction":null})"},
      {&outcome<Step>, R"({"correction":"c1"})", "missing field `snap` at line 1 column 19"},
      {&outcome<Step>, R"({"snap":{},"note":1})",
       "unknown field `note`, expected `snap` or `correction` at line 1 column 17"},
      {&outcome<Step>, R"({"snap":{"version":1}})",
       "unknown field `version`, expected one of `slides`, `deleted`, `grow`, `next_id` at line "
       "1 column 18"},
      // The file: the current state's keys beside the history, no list of
      // keys when one is unknown, no array form.
      {&outcome<SlideEdits>, "{}",
       R"(= {"slides":[],"deleted":[],"grow":null,"next_id":0,"undo":[],"redo":[]})"},
      {&outcome<SlideEdits>, R"({"undo":[],"slides":[],"grow":null})",
       R"(= {"slides":[],"deleted":[],"grow":null,"next_id":0,"undo":[],"redo":[]})"},
      {&outcome<SlideEdits>, R"({"redo":[],"next_id":3,"deleted":[7]})",
       R"(= {"slides":[],"deleted":[7],"grow":null,"next_id":3,"undo":[],"redo":[]})"},
      {&outcome<SlideEdits>, R"({"slides":[],"version":2})",
       "unknown field `version` at line 1 column 22"},
      {&outcome<SlideEdits>, R"({"slides":[],"slides":[]})",
       "duplicate field `slides` at line 1 column 21"},
      {&outcome<SlideEdits>, "[]",
       "invalid type: sequence, expected struct SlideEdits at line 1 column 1"},
  });
}

// Operations arrive as parsed values from the interface.
TEST(SlideEditsRecords, OperationsDecodeFromValues) {
  struct Row {
    std::string text;
    std::string want;  // "= " and the operation written back, or the message
  };
  const std::string gear(kGear);
  const Row rows[] = {
      {R"({"op":"set","key":"e2","slide":)" + gear + "}",
       R"(= {"key":"e2","op":"set","slide":{"accent_word":"Gear","elements":[],)"
       R"("headline":"Stop Worrying About Gear","label":"Second","word":42}})"},
      {R"({"op":"set","key":"s2"})", "missing field `slide`"},
      {R"({"op":"set","slide":)" + gear + "}", "missing field `key`"},
      {R"({"op":"set","slide":{"label":"x"}})", "missing field `headline`"},
      {R"({"op":"delete","key":"s2","slide":{}})", "unknown field `slide`, expected `key`"},
      {R"({"op":"set","key":"s2","slide":)" + gear + R"(,"note":1})",
       "unknown field `note`, expected `key` or `slide`"},
      {R"({"op":"set_grow","word":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"op":"reset","key":7})", "invalid type: integer `7`, expected a string"},
      {R"({"op":"set","key":"c1","slide":"A"})",
       "invalid type: string \"A\", expected struct SlideContent"},
      {R"({"op":"set","key":"c1","slide":{"label":"A","headline":"B","accent_word":"B",)"
       R"("word":-1}})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"op":"set","key":"c1","slide":{"label":"A","headline":"B","accent_word":"B",)"
       R"("word":1,"color":2}})",
       "unknown field `color`, expected one of `label`, `headline`, `accent_word`, `word`, "
       "`elements`"},
      {R"(["set","c1"])", "invalid length 1, expected struct variant SlideOp::Set with 2 elements"},
      {R"({"op":"set_grow"})", R"(= {"op":"set_grow","word":null})"},
      {R"({"op":"set_grow","word":null})", R"(= {"op":"set_grow","word":null})"},
      {R"(["set_grow",null])", R"(= {"op":"set_grow","word":null})"},
      {R"(["set_grow"])",
       "invalid length 0, expected struct variant SlideOp::SetGrow with 1 element"},
      {R"({"op":"set_grow","word":12,"extra":0})", "unknown field `extra`, expected `word`"},
      {R"({"op":"redo","key":"s2"})", R"(= {"op":"redo"})"},
      {R"(["undo",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["delete","s2"])", R"(= {"key":"s2","op":"delete"})"},
      {R"(["delete",""])", R"(= {"key":"","op":"delete"})"},
      {R"(["delete","s2","s3"])", "invalid length 2, expected 1 element in sequence"},
      {R"({"op":"move"})",
       "unknown variant `move`, expected one of `set`, `delete`, `reset`, `set_grow`, `undo`, "
       "`redo`"},
  };
  for (const auto& r : rows) {
    auto op = json::from_value<SlideOp>(recs::tree(r.text));
    EXPECT_EQ(op ? "= " + recs::tree_text(*op) : op.error().message, r.want) << r.text;
  }
}

TEST(SlideEditsRecords, ContentAsValueHasItsKeysByName) {
  ElementEdit rows;
  rows.type = "rows";
  rows.word = 44;
  rows.rows = {"One"};
  const SlideContent content{"Gear", "Less Gear", "Gear", 42, {rows}};
  auto tree = json::to_value(content);
  ASSERT_TRUE(tree);
  EXPECT_EQ(json::write(*tree, vx_core::record::Layout::Compact),
            R"({"accent_word":"Gear","elements":[{"cards":[],"counter_label":"",)"
            R"("counter_prefix":"","counter_suffix":"","counter_value":0.0,"progress_filled":0,)"
            R"("progress_label":"","progress_total":0,"rows":["One"],"tags":[],"type":"rows",)"
            R"("word":44}],"headline":"Less Gear","label":"Gear","word":42})");
  EXPECT_EQ(json::from_value<SlideContent>(*tree).value(), content);
}

// Edits with a changed AI slide, an added one and one undo step.
SlideEdits edited() {
  ElementEdit counter;
  counter.type = "counter";
  counter.word = 9;
  counter.counter_value = 12.5;
  counter.counter_suffix = "K";
  counter.counter_label = "views";
  ElementEdit tags;
  tags.type = "tags";
  tags.word = 11;
  tags.tags = {"Window", "Lamp"};
  tags.item_words = {12, std::nullopt};
  SlideContent claude{"Setup", "Light Beats Gear", "Light", 8, {counter}};
  SlideContent mine = claude;
  mine.headline = "Light Wins";
  mine.elements.push_back(tags);
  Snapshot before{{SlideEdit{0, 8, claude, claude}}, {}, std::nullopt, 1};
  Snapshot now{
      {SlideEdit{0, 8, mine, claude},
       SlideEdit{1, std::nullopt, SlideContent{"Extra", "One More", "More", 30, {}}, std::nullopt}},
      {20},
      35,
      2};
  return SlideEdits{now, {Step{before, "corr-1"}}, {}};
}

TEST(SlideEditsFile, SavesPrettyLoadsBackAndRemovesWhenEmpty) {
  recs::TempDir dir;
  const fs::path review = dir.path() / "review";
  const SlideEdits edits = edited();
  ASSERT_TRUE(save(review, edits));
  EXPECT_EQ(recs::read_file(file_path(review)), recs::read_file(recs::golden("slides.json")));
  EXPECT_EQ(load(review), edits);

  // Only history left: still written.
  SlideEdits history_only{{}, edits.undo, {}};
  ASSERT_TRUE(save(review, history_only));
  EXPECT_EQ(load(review), history_only);
  SlideEdits next_only{};
  next_only.now.next_id = 1;
  ASSERT_TRUE(save(review, next_only));
  EXPECT_EQ(load(review), next_only);

  ASSERT_TRUE(save(review, SlideEdits{}));
  EXPECT_FALSE(fs::exists(file_path(review)));
  EXPECT_EQ(load(review), SlideEdits{});
  ASSERT_TRUE(save(review, SlideEdits{}));  // nothing to remove
}

TEST(SlideEditsFile, DamagedFileIsSetAsideNotReplaced) {
  recs::TempDir dir;
  const fs::path review = dir.path() / "review";
  const std::string damaged = R"({"slides":[],"version":2})";
  recs::write_file(file_path(review), damaged);

  EXPECT_EQ(load(review), SlideEdits{});
  EXPECT_FALSE(fs::exists(file_path(review)));
  int kept = 0;
  for (const auto& e : fs::directory_iterator(review))
    if (recs::read_file(e.path()) == damaged) ++kept;
  EXPECT_EQ(kept, 1);

  // The next save writes a fresh file beside the kept one.
  ASSERT_TRUE(save(review, edited()));
  EXPECT_EQ(load(review), edited());
}

TEST(SlideEditsFile, FolderThatCannotBeMadeIsReported) {
  recs::TempDir dir;
  recs::write_file(dir.path() / "review", "a file where the folder goes");
  auto saved = save(dir.path() / "review", edited());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().step, "creating review dir");
  EXPECT_EQ(saved.error().path, dir.path() / "review");
}

TEST(SlideEdits, SlideKeysNameAiSlidesAndEdits) {
  struct Row {
    std::string_view key;
    std::optional<SlideKey> want;  // none: "unknown slide"
  };
  const Row rows[] = {
      {"c0", SlideKey{SlideKey::Of::claude, 0}},
      {"c12", SlideKey{SlideKey::Of::claude, 12}},
      {"c+1", SlideKey{SlideKey::Of::claude, 1}},
      {"e3", SlideKey{SlideKey::Of::edit, 3}},
      {"e007", SlideKey{SlideKey::Of::edit, 7}},
      {"e4294967295", SlideKey{SlideKey::Of::edit, 4294967295u}},
      {"e4294967296", std::nullopt},
      {"s2", std::nullopt},
      {"x1", std::nullopt},
      {"c", std::nullopt},
      {"c+", std::nullopt},
      {"", std::nullopt},
      {"c-1", std::nullopt},
      {"c++1", std::nullopt},
      {"e2x", std::nullopt},
      {"C1", std::nullopt},
  };
  for (const auto& r : rows) {
    auto key = parse_key(r.key);
    if (r.want)
      EXPECT_EQ(key, *r.want) << r.key;
    else
      EXPECT_EQ(key.error(), "unknown slide") << r.key;
  }
}

// Word numbers 50 to 60 with 55, 56 and 57 cut.
std::vector<ExplainerWord> words() {
  std::vector<ExplainerWord> out;
  for (std::uint32_t i = 50; i <= 60; ++i)
    if (i < 55 || i > 57) out.push_back({i, "w" + std::to_string(i), i * 1000, i * 1000 + 500});
  return out;
}

explainer::Slide ai_slide(std::size_t at, std::string headline) {
  explainer::Slide s;
  s.label = "Part";
  s.headline = std::move(headline);
  s.appear_word = at;
  explainer::Element e;
  e.type = "tags";
  e.appear_word = at + 1;
  e.tags = {"a", "b"};
  e.item_words = {at + 1, std::nullopt};
  s.elements = {e};
  return s;
}

explainer::Plan ai_plan() {
  explainer::Plan p;
  p.shrink_at_word = 1;
  p.grow_at_word = 7;
  p.slides = {ai_slide(1, "First"), ai_slide(3, "Second")};
  return p;
}

SlideEdit user_slide(std::uint32_t id, std::uint32_t word, std::optional<std::uint32_t> from) {
  SlideEdit u;
  u.id = id;
  u.from = from;
  u.slide.word = word;
  u.slide.headline = "Mine";
  return u;
}

TEST(SlideEdits, AnchoredByWordNumber) {
  const auto w = words();
  auto c = anchored(ai_slide(3, "Second"), w);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->word, 53u);
  ASSERT_EQ(c->elements.size(), 1u);
  EXPECT_EQ(c->elements[0].word, 54u);
  EXPECT_EQ(c->elements[0].item_words,
            (std::vector<std::optional<std::uint32_t>>{54u, std::nullopt}));
  EXPECT_FALSE(anchored(ai_slide(8, "Gone"), w));
}

TEST(SlideEdits, OverlayHidesReplacesAndOrders) {
  const auto w = words();
  SlideEdits e;
  // At 57, which was cut: anchors at the position of 58. Replaces the AI
  // slide at 53 from a slide that is still in the plan.
  e.now.slides = {user_slide(4, 57, std::nullopt), user_slide(5, 53, 53),
                  user_slide(6, 60, std::nullopt)};
  auto [shown, info] = overlay(ai_plan(), w, e);
  ASSERT_EQ(shown.slides.size(), 3u);
  EXPECT_EQ(info[0].key, "c51");
  EXPECT_EQ(info[1].key, "e5");
  EXPECT_TRUE(info[1].can_reset);
  EXPECT_EQ(info[2].key, "e4");
  EXPECT_FALSE(info[2].can_reset);
  EXPECT_EQ(shown.slides[2].appear_word, 5u);
  EXPECT_EQ(shown.slides[2].number, 3u);
  // The slide at 60 lies after the grow point (position 7): kept, not shown.
  EXPECT_EQ(shown.shrink_at_word, 1u);
  EXPECT_EQ(shown.grow_at_word, 7u);

  // A deleted AI slide stays deleted; with nothing shown the plan's own
  // points stand, grow at least one past shrink.
  SlideEdits gone;
  gone.now.deleted = {51, 53};
  auto plan = ai_plan();
  plan.grow_at_word = 0;
  auto [none, none_info] = overlay(plan, w, gone);
  EXPECT_TRUE(none.slides.empty());
  EXPECT_TRUE(none_info.empty());
  EXPECT_EQ(none.shrink_at_word, 1u);
  EXPECT_EQ(none.grow_at_word, 2u);
}

TEST(SlideEdits, Differences) {
  SlideContent a;
  a.word = 53;
  a.headline = "H";
  ElementEdit el;
  el.type = "tags";
  el.word = 54;
  a.elements = {el};
  auto moved = a;
  moved.word = 54;
  EXPECT_EQ(differences(a, moved), std::vector<std::string>{"timing"});
  auto changed = a;
  changed.label = "L";
  changed.accent_word = "H";
  changed.elements[0].tags = {"x"};
  EXPECT_EQ(differences(a, changed), (std::vector<std::string>{"label", "accent", "elements"}));
  EXPECT_TRUE(differences(std::nullopt, a).empty());

  const auto w = words();
  SlideSource src{"b3", "talk.mov", w, 1000, {}};
  auto c = correction(src, "set", a, changed);
  EXPECT_EQ(c.action, vx_jobs::corrections::Action::Slide);
  EXPECT_EQ(c.words, (std::array<std::uint32_t, 2>{53, 53}));
  EXPECT_EQ(c.text, "H");
  EXPECT_EQ(c.start_s, 53.0);
  EXPECT_EQ(c.app.source, "explainer-plan-v2");
  ASSERT_TRUE(c.slide);
  EXPECT_EQ(c.slide->find("op")->as_string(), "set");
  EXPECT_EQ(c.slide->find("changed")->as_array().size(), 3u);
  EXPECT_EQ(json::from_value<SlideContent>(*c.slide->find("now")).value(), changed);
  auto deleted = correction(src, "delete", a, std::nullopt);
  EXPECT_TRUE(deleted.slide->find("now")->is_null());
}

}  // namespace slide_edits_test
