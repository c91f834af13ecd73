// The main clip's animation file with its undo and redo states, and the
// animation edits as the interface, the history and the core's history
// record send them.

#include <gtest/gtest.h>

#include <string>

#include "job_files.hpp"
#include "vx_core/json.hpp"
#include "vx_core/ops.hpp"
#include "vx_layers/animate.hpp"
#include "vx_layers/animate_json.hpp"

namespace animate_edits_test {

using namespace vx_jobs::animate;
using namespace job_files;
namespace json = vx_core::json;
using vx_animate::Animation;
using vx_animate::Kind;

vx_animate::Slot preset(std::string name) {
  vx_animate::Slot s;
  s.preset = std::move(name);
  return s;
}

Animation entrance(std::string name) {
  Animation a;
  a.in = preset(std::move(name));
  return a;
}

MainEdits sample_file() {
  MainEdits f;
  f.clips = {{0, 48000, entrance("pop"), true}, {96000, 144000, Animation{}, false}};
  f.undo = {{}, {{0, 48000, entrance("fade"), false}}};
  f.redo = {{{5, 2, Animation{}, true}}};
  return f;
}

TEST(AnimateFile, ReadingRules) {
  const std::string entry = R"({"a_in":0,"a_out":10,"animation":{}})";
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"{}", "ok"},
      {"[]", "ok"},
      {R"({"clips":[)" + entry + R"(],"undo":[[]],"later":{"x":1}})", "ok"},
      {R"({"clips":[{"a_in":0,"a_out":10,"animation":{},"label":"x"}]})", "ok"},
      {R"({"clips":[[0,10,{}]]})", "ok"},
      {R"({"clips":[[0,10,{},true]]})", "ok"},
      {R"({"clips":null})", "invalid type: null, expected a sequence at line 1 column 13"},
      {R"({"clips":[{"a_in":0,"a_out":10}]})", "missing field `animation` at line 1 column 31"},
      {R"({"clips":[{"a_in":0,"a_out":10,"animation":{},"over_transitions":null}]})",
       "invalid type: null, expected a boolean at line 1 column 69"},
      {R"({"clips":[[0,10]]})",
       "invalid length 2, expected struct Entry with 4 elements at line 1 column 16"},
      {R"({"redo":[[{"a_in":0.5,"a_out":10,"animation":{}}]]})",
       "invalid type: floating point `0.5`, expected i64 at line 1 column 21"},
      {R"({"clips":[],"clips":[]})", "duplicate field `clips` at line 1 column 19"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error<MainEdits>(c.text), c.want) << c.text;

  // Unknown keys go, over_transitions false is left out, an empty animation
  // stays an empty object.
  auto dropped = json::parse_json_bytes<MainEdits>(
      R"({"clips":[{"a_in":1,"label":"x","a_out":2,"animation":{},"over_transitions":false}]})");
  ASSERT_TRUE(dropped);
  EXPECT_EQ(compact(*dropped), R"({"clips":[{"a_in":1,"a_out":2,"animation":{}}]})");
}

using AnimateFiles = TempDir;

TEST_F(AnimateFiles, WrittenAsTheGoldenFileAndReadBack) {
  const fs::path review = dir_ / "job" / "review";
  ASSERT_TRUE(save(review, sample_file()));
  EXPECT_EQ(get(animate_path(review)), golden("animate.json"));
  EXPECT_EQ(load(review), sample_file());

  ASSERT_TRUE(save(review, MainEdits{}));
  EXPECT_EQ(get(animate_path(review)), "{\n  \"clips\": []\n}");
}

TEST_F(AnimateFiles, MissingOrDamagedFileReadsEmptyAndTheDamagedOneIsKept) {
  EXPECT_EQ(load(dir_), MainEdits{});
  put(animate_path(dir_), R"({"redo":[[{"a_in":0.5,"a_out":10,"animation":{}}]]})");
  EXPECT_EQ(load(dir_), MainEdits{});
  EXPECT_FALSE(fs::exists(animate_path(dir_)));
  int kept = 0;
  for (const auto& e : fs::directory_iterator(dir_))
    kept += e.path().filename().string().starts_with("animate.json.corrupt-");
  EXPECT_EQ(kept, 1);
}

TEST(AnimateHistory, UndoAndRedoSwapStates) {
  MainEdits f = sample_file();
  const auto now = f.clips;
  ASSERT_TRUE(undo(f));
  EXPECT_EQ(f.clips, (std::vector<Entry>{{0, 48000, entrance("fade"), false}}));
  EXPECT_EQ(f.redo.back(), now);
  ASSERT_TRUE(undo(f));  // back to the state with no animations
  EXPECT_TRUE(f.clips.empty());
  EXPECT_EQ(undo(f), std::unexpected(std::string("nothing to undo")));
  ASSERT_TRUE(redo(f));
  ASSERT_TRUE(redo(f));
  EXPECT_EQ(f.clips, now);
  ASSERT_TRUE(redo(f));
  EXPECT_EQ(f.clips, (std::vector<Entry>{{5, 2, Animation{}, true}}));
  EXPECT_EQ(redo(f), std::unexpected(std::string("nothing to redo")));
  EXPECT_EQ(f.undo.size(), 3u);
}

TEST(AnimateCopies, EqualAndIndependent) {
  const MainEdits f = sample_file();
  auto copy = clone_entries(f.clips);
  EXPECT_EQ(copy, f.clips);
  copy[0].animation.in->preset = "spin";
  EXPECT_EQ(f.clips[0].animation.in->preset, "pop");

  const std::vector<std::pair<std::string, json::Value>> params = {
      {"in", json::parse(R"({"preset":"pop","dur":[1,2]})").value()}};
  auto params_copy = clone_params(params);
  EXPECT_EQ(params_copy, params);
  params_copy[0].second = json::Value(1);
  EXPECT_NE(params_copy, params);
}

TEST(AnimateOps, Decoded) {
  using vx_jobs::color::ClipRange;
  struct Case {
    std::string text;
    Op want;
  } cases[] = {
      {R"({"op":"set","clips":[],"slot":"in"})", Set{{}, Kind::In, std::nullopt}},
      {R"({"op":"set","clips":[],"slot":"in","value":null,"extra":0})",
       Set{{}, Kind::In, std::nullopt}},
      {R"(["set",[],"in"])", Set{{}, Kind::In, std::nullopt}},
      {R"({"op":"set","clips":[{"kIn":0,"kOut":48000}],"slot":{"out":{}},)"
       R"("value":{"preset":"pop"}})",
       Set{{ClipRange{0, 48000}}, Kind::Out, preset("pop")}},
      {R"({"op":"replace","clips":[]})", Replace{}},
      {R"(["replace",[[1,2]],{"in":{"preset":"pop"}}])",
       Replace{{ClipRange{1, 2}}, entrance("pop")}},
      {R"({"op":"override","clips":[],"on":true})", Override{{}, true}},
      {R"({"op":"redo","clips":[]})", Redo{}},
      {R"(["undo"])", Undo{}},
  };
  for (const auto& c : cases) {
    auto got = vx_core::ops::decode<Op>(json::parse(c.text).value());
    ASSERT_TRUE(got) << c.text << ": " << got.error();
    EXPECT_EQ(*got, c.want) << c.text;
  }
  EXPECT_EQ(vx_core::ops::history_step<Op>(vx_core::ops::Step::Undo), Op{Undo{}});

  // The history keeps the edit as written; none is written as null.
  EXPECT_EQ(compact(Op{Set{{ClipRange{5, 2}}, Kind::Loop, std::nullopt}}),
            R"({"op":"set","clips":[{"kIn":5,"kOut":2}],"slot":"loop","value":null})");
  EXPECT_EQ(compact(Op{Replace{}}), R"({"op":"replace","clips":[],"animation":null})");
  const Op replace{Replace{{ClipRange{1, 2}}, entrance("pop")}};
  EXPECT_EQ(vx_core::ops::decode<Op>(json::to_value(replace).value()), replace);
}

TEST(AnimateOps, Refused) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"2", "invalid type: integer `2`, expected internally tagged enum Op"},
      {"[]", "missing field `op`"},
      {R"({"op":"Set"})",
       "unknown variant `Set`, expected one of `set`, `replace`, `override`, `undo`, `redo`"},
      {R"({"op":"set","clips":[]})", "missing field `slot`"},
      {R"({"op":"set","slot":"in"})", "missing field `clips`"},
      {R"({"op":"set","clips":[],"slot":"intro"})",
       "unknown variant `intro`, expected one of `in`, `out`, `loop`, `combo`"},
      {R"({"op":"set","clips":[],"slot":2})", "invalid type: integer `2`, expected string or map"},
      {R"({"op":"override","clips":[]})", "missing field `on`"},
      {R"({"op":"override","on":true})", "missing field `clips`"},
      {R"({"op":"override","clips":[],"on":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"op":"override","clips":{},"on":true})", "invalid type: map, expected a sequence"},
      {R"(["replace"])", "invalid length 0, expected struct variant Op::Replace with 2 elements"},
      {R"(["set",[]])", "invalid length 1, expected struct variant Op::Set with 3 elements"},
      {R"(["set",[],"loop",null,5])", "invalid length 4, expected 3 elements in sequence"},
      {R"(["override",[],true,5])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["redo",[]])", "invalid length 1, expected 0 elements in sequence"},
  };
  for (const auto& c : cases) {
    auto got = vx_core::ops::decode<Op>(json::parse(c.text).value());
    ASSERT_FALSE(got) << c.text;
    EXPECT_EQ(got.error(), c.want) << c.text;
  }
}

}  // namespace animate_edits_test
