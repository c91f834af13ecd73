// The caption fixes file, its history states, the fix operations and the
// steps that edit and render fixed captions.

#include <gtest/gtest.h>

#include <filesystem>

#include "record_support.hpp"
#include "vx_captions/caption_fixes_json.hpp"

namespace caption_fixes_test {

using namespace vx_jobs::caption_fixes;
namespace fs = std::filesystem;
namespace json = vx_core::json;
using vx_jobs::captions::Caption;

// One reading and its outcome: "ok" or the message.
struct Case {
  std::string_view text;
  std::string outcome;
};

// The outcome of reading a text: "ok" or the message with its position.
template <class T>
std::string text_outcome(std::string_view text) {
  auto r = json::parse_json_bytes<T>(text);
  return r ? "ok" : r.error().text();
}

TEST(CaptionFixesRecords, ReadFromText) {
  const Case line_times[] = {
      {R"({"last":7,"start_off":0,"end_off":0})", "ok"},
      {R"({"last":7,"start_off":0,"end_off":0,"row":null})", "ok"},
      {R"([7,-120,40])", "ok"},
      {R"([7,-120])",
       "invalid length 2, expected struct LineTime with 6 elements at line 1 column 8"},
      {R"({"last":7,"start_off":0,"end_off":0,"lane":1})",
       "unknown field `lane`, expected one of `last`, `start_off`, `end_off`, `detached`, `row`, "
       "`shift` at line 1 column 42"},
      {R"({"last":7,"start_off":0,"end_off":0,"detached":nul})",
       "expected ident at line 1 column 51"},
      {R"({"last":7,"start_off":0,"end_off":0,"detached":"x"})",
       "invalid type: string \"x\", expected struct Detached at line 1 column 50"},
      {R"({"last":-1,"start_off":0,"end_off":0})",
       "invalid value: integer `-1`, expected u32 at line 1 column 10"},
  };
  for (const auto& c : line_times) EXPECT_EQ(text_outcome<LineTime>(c.text), c.outcome) << c.text;

  EXPECT_EQ(text_outcome<Detached>(R"({"start":0,"end":10,"words":[]})"), "ok");
  EXPECT_EQ(text_outcome<Detached>(R"({"start":0,"end":10})"),
            "missing field `words` at line 1 column 20");
  EXPECT_EQ(text_outcome<DetachedWord>(R"({"word":1,"text":"a","at":1001,"until":1002})"), "ok");
  EXPECT_EQ(text_outcome<DetachedWord>(R"({"word":1,"text":"a","at":0})"),
            "missing field `until` at line 1 column 28");
  EXPECT_EQ(text_outcome<SectionFix>(R"({"words":[3,4,5],"text":"x"})"), "ok");
  EXPECT_EQ(text_outcome<SectionFix>(R"({"words":[-1],"text":"x"})"),
            "invalid value: integer `-1`, expected u32 at line 1 column 12");

  auto line = json::parse_json_bytes<LineTime>("[7,-120,40]");
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, (LineTime{7, -120, 40, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(recs::compact(*line), R"({"last":7,"start_off":-120,"end_off":40})");
  auto detached = json::parse_json_bytes<LineTime>(
      R"({"last":7,"start_off":0,"end_off":0,"detached":[5,9,[[1,"a",0,1000]]],"row":2})");
  ASSERT_TRUE(detached);
  EXPECT_EQ(detached->detached, (Detached{5, 9, {{1, "a", 0, 1000}}}));
  EXPECT_EQ(detached->row, 2u);
}

TEST(CaptionFixesRecords, FileTable) {
  const Case cases[] = {
      {"{}", "ok"},
      {"[]", "ok"},
      {R"({"fixes":{"12":"Hello"}})", "ok"},
      {R"({"fixes":{"twelve":"x"}})",
       "invalid value: expected key to be a number in quotes at line 1 column 12"},
      {R"({"fixes":{},"extra":1})",
       "unknown field `extra`, expected one of `fixes`, `sections`, `lines`, `spans`, `undo`, "
       "`redo` at line 1 column 19"},
      {R"({"fixes":{},"fixes":{}})", "duplicate field `fixes` at line 1 column 19"},
      {R"({"undo":[{"3":"Hello"}]})", "ok"},
      {R"({"undo":[{"fixes":{"+7":"x"},"extra":1}]})", "ok"},
      {R"({"undo":[{}]})", "ok"},
      {R"({"undo":[{"fixes":{"x7":"x"}}]})", "invalid digit found in string at line 1 column 29"},
      {R"({"undo":[{"fixes":{"":"x"}}]})",
       "cannot parse integer from empty string at line 1 column 27"},
      {R"({"undo":[{"fixes":{"4294967296":"x"}}]})",
       "number too large to fit in target type at line 1 column 37"},
      {R"({"undo":[{"sections":[]}]})",
       "data did not match any variant of untagged enum SnapshotIn at line 1 column 24"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_outcome<CaptionFixes>(c.text), c.outcome) << c.text;

  auto read = json::parse_json_bytes<CaptionFixes>(
      R"({"undo":[{"3":"Hello"},{"fixes":{"+7":"x","7":"y","10":"z"}}]})");
  ASSERT_TRUE(read);
  ASSERT_EQ(read->undo.size(), 2u);
  EXPECT_EQ(read->undo[0], (Snapshot{{{3, "Hello"}}, {}, {}, {}}));
  EXPECT_EQ(read->undo[1].fixes, (WordFixes{{7, "y"}, {10, "z"}}));
  EXPECT_EQ(recs::compact(*read),
            R"({"fixes":{},"sections":[],"undo":[{"fixes":{"3":"Hello"},"sections":[]},)"
            R"({"fixes":{"7":"y","10":"z"},"sections":[]}],"redo":[]})");
}

CaptionFixes sample_fixes() {
  CaptionFixes f;
  f.fixes = {{12, "Hello"}, {3, "world"}};
  f.sections = {{{4, 5}, "so we go"}};
  f.lines[2] = {5,  -100,        200, Detached{0, 900, {{2, "so", 0, 500}, {3, "we", 500, 1000}}},
                1u, std::nullopt};
  f.spans = {{4, 5}};
  f.undo = {Snapshot{{{12, "Hi"}}, {}, {}, {}}};
  return f;
}

TEST(CaptionFixesFile, GoldenRoundTripAndRemoval) {
  recs::TempDir dir;
  const fs::path review = dir.path() / "review";
  EXPECT_EQ(load_file(review), CaptionFixes{});

  const CaptionFixes fixes = sample_fixes();
  ASSERT_TRUE(save_file(review, fixes));
  EXPECT_EQ(recs::read_file(file_path(review)), recs::read_file(recs::golden("captions.json")));
  EXPECT_EQ(load_file(review), fixes);
  EXPECT_TRUE(lines_moved_in(review));

  ASSERT_TRUE(save_file(review, CaptionFixes{}));
  EXPECT_FALSE(fs::exists(file_path(review)));
  EXPECT_FALSE(lines_moved_in(review));

  // Only the lines are read for the moved check; the rest may be anything.
  recs::write_file(file_path(review), R"({"fixes":3,"lines":{"4":[4,0,0,null,null,0]}})");
  EXPECT_FALSE(lines_moved_in(review));
  recs::write_file(file_path(review), R"({"other":[],"lines":{"4":[4,0,0,null,null,5]}})");
  EXPECT_TRUE(lines_moved_in(review));
}

// A damaged file used to read as no fixes and the next save replaced it,
// losing every hand fix it still held.
TEST(CaptionFixesFile, ADamagedFileIsSetAsideBeforeTheNextSave) {
  recs::TempDir dir;
  const fs::path review = dir.path() / "review";
  const std::string damaged = R"({"fixes":{"3":"mine"},"extra":true})";
  recs::write_file(file_path(review), damaged);

  CaptionFixes fixes = load_file(review);
  EXPECT_EQ(fixes, CaptionFixes{});
  fixes.fixes[1] = "new";
  ASSERT_TRUE(save_file(review, fixes));

  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator(review))
    if (e.path().filename().string().starts_with("captions.json.corrupt-"))
      kept.push_back(recs::read_file(e.path()));
  EXPECT_EQ(kept, std::vector<std::string>{damaged});
}

TEST(CaptionFixesFile, HistoryKeepsTwoHundredSteps) {
  CaptionFixes f;
  for (std::uint32_t i = 0; i < 201; ++i) {
    const Snapshot before = f.now();
    f.fixes[i] = "x";
    record_step(f, before);
  }
  ASSERT_EQ(f.undo.size(), kUndoKept);
  EXPECT_EQ(f.undo.front().fixes.size(), 1u);  // the empty first state went

  const Snapshot same = f.now();
  record_step(f, same);
  EXPECT_EQ(f.undo.size(), kUndoKept);

  ASSERT_TRUE(undo(f));
  EXPECT_EQ(f.fixes.size(), 200u);
  EXPECT_EQ(f.redo.size(), 1u);
  ASSERT_TRUE(redo(f));
  EXPECT_EQ(f.fixes.size(), 201u);
  EXPECT_FALSE(redo(f));

  CaptionFixes one;
  one.fixes[1] = "a";
  record_step(one, Snapshot{});
  ASSERT_TRUE(undo(one));
  one.redo.clear();
  EXPECT_TRUE(one.empty());
}

TEST(FixOps, DecodeFromValues) {
  const Case cases[] = {
      {R"({"op":"set","word":3})", "missing field `text`"},
      {R"({"op":"set"})", "missing field `word`"},
      {R"({"op":"reset","word":12,"text":"a"})", "unknown field `text`, expected `word`"},
      {R"({"op":"reset_line","line":2,"row":1})", "unknown field `row`, expected `line`"},
      {R"({"op":"set_line_row","line":2,"rows":1})",
       "unknown field `rows`, expected `line` or `row`"},
      {R"({"op":"retime_line","line":1,"start":0,"end":10,"extra":true})",
       "unknown field `extra`, expected one of `line`, `start`, `end`, `row`"},
      {R"({"op":"shift_lines","lines":[1],"by":2.5})",
       "invalid type: floating point `2.5`, expected i64"},
      {R"({"op":"shift_lines","lines":[1,2]})", "missing field `by`"},
      {R"({"op":"shift_lines","lines":3,"by":1})",
       "invalid type: integer `3`, expected a sequence"},
      {R"({"op":"set_many","fixes":[]})", "invalid type: sequence, expected a map"},
      {R"({"op":"set_many","fixes":{"x":"a"}})", "invalid type: string \"x\", expected u32"},
      {R"({"op":"set","word":-1,"text":"a"})", "invalid value: integer `-1`, expected u32"},
      {R"(["set",3])", "invalid length 1, expected struct variant FixOp::Set with 2 elements"},
      {R"(["retime_line",3,48000])",
       "invalid length 2, expected struct variant FixOp::RetimeLine with 4 elements"},
      {R"(["reset_line"])",
       "invalid length 0, expected struct variant FixOp::ResetLine with 1 element"},
      {R"(["undo",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"({"op":"Set","word":1,"text":"a"})",
       "unknown variant `Set`, expected one of `set`, `reset`, `set_many`, `set_section`, "
       "`reset_section`, `retime_line`, `set_line_row`, `shift_lines`, `reset_line`, "
       "`detach_line`, `reattach_line`, `undo`, `redo`"},
      {R"({"word":1,"text":"a"})", "missing field `op`"},
  };
  for (const auto& c : cases) EXPECT_EQ(recs::err<FixOp>(c.text), c.outcome) << c.text;

  const std::pair<std::string_view, FixOp> decoded[] = {
      {R"(["set",3,"text"])", Set{3, "text"}},
      {R"({"op":"set_line_row","line":4})", SetLineRow{4, std::nullopt}},
      {R"({"op":"set_line_row","line":4,"row":null})", SetLineRow{4, std::nullopt}},
      {R"(["set_line_row",4])", SetLineRow{4, std::nullopt}},
      {R"({"op":"retime_line","line":3,"start":-500,"end":96000})", RetimeLine{3, -500, 96000, {}}},
      {R"(["retime_line",3,48000,96000])", RetimeLine{3, 48000, 96000, {}}},
      {R"({"op":"retime_line","line":3,"start":0,"end":9,"row":null})",
       RetimeLine{3, 0, 9, {std::optional<std::uint32_t>()}}},
      {R"(["retime_line",3,0,9,2])", RetimeLine{3, 0, 9, {std::optional<std::uint32_t>(2)}}},
      {R"({"op":"set_many","fixes":{"7":"Hello","3":"world"}})",
       SetMany{{{3, "world"}, {7, "Hello"}}}},
      {R"({"op":"reset_section","words":[]})", ResetSection{}},
      {R"({"op":"undo","word":1})", Undo{}},
      {R"(["redo"])", Redo{}},
  };
  for (const auto& [text, op] : decoded) EXPECT_EQ(recs::ok<FixOp>(text), op) << text;
}

TEST(FixOps, WrittenForTheHistory) {
  const std::pair<FixOp, std::string_view> cases[] = {
      {Set{12, "Hello"}, R"({"op":"set","text":"Hello","word":12})"},
      {SetMany{{{3, "A"}, {10, "B"}}}, R"({"fixes":{"10":"B","3":"A"},"op":"set_many"})"},
      {RetimeLine{1, 0, 10, {}}, R"({"end":10,"line":1,"op":"retime_line","start":0})"},
      {RetimeLine{1, 0, 10, {std::optional<std::uint32_t>()}},
       R"({"end":10,"line":1,"op":"retime_line","row":null,"start":0})"},
      {SetLineRow{2, std::nullopt}, R"({"line":2,"op":"set_line_row","row":null})"},
      {Undo{}, R"({"op":"undo"})"},
  };
  for (const auto& [op, text] : cases) {
    EXPECT_EQ(recs::tree_text(op), text);
    EXPECT_EQ(recs::ok<FixOp>(recs::tree_text(op)), op) << text;
  }
  // The text writer leaves a kept row out the same way.
  EXPECT_EQ(recs::compact(FixOp(RetimeLine{1, 0, 10, {}})),
            R"({"op":"retime_line","line":1,"start":0,"end":10})");
}

Caption cap(std::uint32_t word, std::string text, std::int64_t start, std::int64_t end,
            std::int64_t phrase = 0) {
  Caption c;
  c.word = word;
  c.text = std::move(text);
  c.start = start;
  c.end = end;
  c.phrase = phrase;
  return c;
}

TEST(CaptionFixSteps, EditSteps) {
  EXPECT_EQ(folded("Rock'n'Roll!"), "rocknroll");
  EXPECT_EQ(folded("2,000"), "2000");
  EXPECT_EQ(folded("-"), "");
  EXPECT_EQ(folded("ÉTÉ"), "été");

  const std::vector<Unit> units = {{{10}, "we"}, {{11, 12}, "go now"}};
  EXPECT_EQ(unit_words(units), (std::vector<std::uint32_t>{10, 11, 12}));
  const std::uint32_t named[] = {13};
  EXPECT_EQ(section_reset_words(units, named), (std::vector<std::uint32_t>{10, 11, 12, 13}));

  CaptionFixes f;
  f.sections = {{{4, 5}, "a"}, {{6, 7}, "b"}, {{5}, "c"}};
  const std::uint32_t touched[] = {5, 9};
  drop_sections_touching(f, touched);
  EXPECT_EQ(f.sections, (std::vector<SectionFix>{{{6, 7}, "b"}}));

  const std::vector<std::string> after = {"", "there"};
  EXPECT_EQ(words_after_unit(std::string("hello"), after),
            (std::vector<std::string>{"hello", "there"}));
  std::vector<std::string> leading;
  const std::vector<std::string> so = {"so"};
  push_leading_words(leading, so);
  EXPECT_EQ(with_last_text(leading, std::string("we")), (std::vector<std::string>{"so", "we"}));

  f.spans = {{20, 22}};
  EXPECT_EQ(collect_protected_words(f), (std::vector<std::uint32_t>{6, 7, 20}));
  const std::map<std::int64_t, SectionFix> whole = {{3, {{9, 10}, "x"}}, {1, {{2}, "y"}}};
  EXPECT_EQ(collect_grouped_words(whole), (std::vector<std::uint32_t>{2, 9, 10}));

  std::vector<vx_transcribe::words::AsrWord> heard(2);
  heard[0].text = "well";
  heard[0].punct = ",";
  heard[1].text = "yes";
  EXPECT_EQ(heard_texts(heard), (std::vector<std::string>{"well,", "yes"}));
}

TEST(CaptionFixSteps, DetachAndShowALine) {
  const std::vector<Caption> captions = {cap(1, "a", 100, 150), cap(2, "b", 150, 200),
                                         cap(3, "c", 200, 200), cap(9, "z", 0, 10)};
  auto d = detach(captions, 1, 3, 100, 200);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->words, (std::vector<DetachedWord>{
                          {1, "a", 0, 500}, {2, "b", 500, 1000}, {3, "c", 1000, 1001}}));
  EXPECT_EQ(detached_times(*d), (std::vector<std::pair<std::int64_t, std::int64_t>>{
                                    {100, 150}, {150, 200}, {200, 201}}));
  EXPECT_EQ(detach(captions, 1, 3, 200, 200).error(), kNoSpan);
  EXPECT_EQ(detach(captions, 1, 3, 200, 100).error(), kNoSpan);
}

TEST(CaptionFixSteps, RenderSteps) {
  Caption moved = cap(2, "b", 0, 30);
  moved.own = {{10, 20}};
  const std::vector<Caption> captions = {cap(1, "a", 5, 8), moved, cap(3, "c", 25, 28, 1)};
  const std::pair<std::uint32_t, std::uint32_t> ranges[] = {{1, 3}, {4, 6}};
  EXPECT_EQ(spans_of_lines(ranges, captions), (std::vector<LineSpan>{{5, 28, 1, 3}}));
  const std::pair<std::uint32_t, std::uint32_t> only_moved[] = {{2, 2}};
  EXPECT_EQ(spans_of_lines(only_moved, captions), (std::vector<LineSpan>{{10, 20, 2, 2}}));
  EXPECT_EQ(texts_of_phrase(captions, 0), (std::vector<std::string>{"a", "b"}));

  vx_jobs::captions::CaptionStyle upper;
  upper.uppercase = true;
  EXPECT_EQ(caption_texts_of("hello, - world", upper),
            (std::vector<std::string>{"HELLO", "WORLD"}));

  const std::vector<std::string> texts = {"", "a", "héllo"};
  EXPECT_EQ(char_weights(texts), (std::vector<std::uint64_t>{1, 1, 5}));

  const std::vector<std::string> pieces = {"a", "bcd"};
  const std::uint64_t weights[] = {1, 3};
  EXPECT_EQ(spread_times(pieces, weights, 4, 0, 100),
            (std::vector<TimedPiece>{{0, 25, "a"}, {25, 100, "bcd"}}));
  const std::vector<std::string> three = {"x", "y", "z"};
  const std::uint64_t ones[] = {1, 1, 1};
  EXPECT_EQ(spread_times(three, ones, 3, 10, 11),
            (std::vector<TimedPiece>{{10, 11, "x"}, {10, 11, "y"}, {10, 11, "z"}}));

  // Ends at lo and starts at hi stay outside the window.
  EXPECT_EQ(captions_in_window(captions, {0, 3}, {1, 3}, {8, 25}), (std::vector<std::size_t>{1}));
  EXPECT_EQ(free_positions(5, {1, 3}), (std::vector<std::size_t>{0, 2, 4}));
  const std::size_t order[] = {2, 0};
  EXPECT_EQ(pick<Caption>(captions, order), (std::vector<Caption>{captions[2], captions[0]}));
}

}  // namespace caption_fixes_test
