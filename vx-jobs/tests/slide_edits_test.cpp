// The user's slide edits: the records of "slides.json", the slide edit
// operations, loading and saving the file, slide keys and word placing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "record_support.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/slide_edits_json.hpp"

namespace slide_edits_test {

using namespace vx_jobs::slide_edits;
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

TEST(SlideEdits, StoredWordsArePlacedInTheCurrentEdit) {
  // Transcript indices of the current edit's words in output order: words
  // 4 and 5 were cut, 10 shows twice.
  const std::uint32_t indices[] = {0, 1, 2, 3, 6, 7, 10, 10, 12};
  EXPECT_EQ(place_word(3, indices), 3u);
  EXPECT_EQ(place_word(4, indices), 4u);  // the next word kept
  EXPECT_EQ(place_word(9, indices), 6u);  // the earliest of equal indices
  EXPECT_EQ(place_word(13, indices), std::nullopt);
  EXPECT_EQ(place_word(0, std::span<const std::uint32_t>{}), std::nullopt);

  const std::optional<std::uint32_t> items[] = {2, std::nullopt, 7, 99};
  EXPECT_EQ(place_word_indices(items, indices, 4),
            (std::vector<std::optional<std::size_t>>{4, std::nullopt, 5, std::nullopt}));
}

TEST(SlideEdits, CorrectionDetailNamesWhatChanged) {
  const SlideEdits e = edited();
  const SlideContent& claude = *e.now.slides[0].claude;
  const SlideContent& mine = e.now.slides[0].slide;
  auto text = [](const vx_core::json::Value& v) {
    return json::write(v, vx_core::record::Layout::Compact);
  };
  auto detail = correction_detail("set", claude, mine);
  EXPECT_EQ(text(*detail.find("changed")), R"(["headline","elements"])");
  EXPECT_EQ(text(*detail.find("op")), R"("set")");
  EXPECT_EQ(json::from_value<SlideContent>(*detail.find("now")).value(), mine);

  SlideContent moved = claude;
  moved.word = 9;
  EXPECT_EQ(text(*correction_detail("set", claude, moved).find("changed")), R"(["word"])");
  EXPECT_EQ(text(*correction_detail("set", claude, claude).find("changed")), "[]");
  auto deleted = correction_detail("delete", claude, std::nullopt);
  EXPECT_TRUE(deleted.find("now")->is_null());
  EXPECT_EQ(text(*deleted.find("changed")),
            R"(["label","headline","accent_word","word","elements"])");
}

}  // namespace slide_edits_test
