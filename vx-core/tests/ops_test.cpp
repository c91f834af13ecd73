// Operations held as parsed values: the layers edit's operation and the
// history's steps, read under the rules of an operation's content.

#include "vx_core/ops.hpp"

#include <gtest/gtest.h>

#include "edit_family.hpp"

namespace family {
// A family without undo and redo, which the history cannot step.
using Bare = std::variant<Note>;
const vx_core::record::Kind& describe(vx_core::record::Of<Bare>) {
  static const vx_core::record::Kind k = vx_core::record::tagged<Bare>(
      "Bare", vx_core::record::tagging::internal("op"), {vx_core::record::fields("note", "Note")});
  return k;
}
}  // namespace family

namespace ops_test {

using namespace vx_core;
using family::Op;

std::string decode(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  auto op = ops::decode<Op>(v ? *v : json::Value());
  return op ? "ok" : op.error();
}

Op op(std::string_view text) {
  auto r = ops::decode<Op>(*json::parse(text));
  EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error());
  return r ? *r : Op{};
}

family::Set set(std::string_view text) {
  Op o = op(text);
  EXPECT_TRUE(std::holds_alternative<family::Set>(o)) << text;
  return std::holds_alternative<family::Set>(o) ? std::get<family::Set>(o) : family::Set{};
}

TEST(Ops, FormsThatDecode) {
  EXPECT_EQ(op(R"({"op":"undo","anything":[1,2]})"), Op{family::Undo{}});
  EXPECT_EQ(op(R"(["redo"])"), Op{family::Redo{}});
  EXPECT_EQ(op(R"({"op":"note","text":"x","extra":{"deep":[1]}})"), op(R"(["note","x"])"));

  family::Set s = set(R"({"at":-9223372036854775808,"op":"set","word":4294967295,"gain":3})");
  EXPECT_EQ(s.word, 4294967295u);
  EXPECT_EQ(s.at, INT64_MIN);
  EXPECT_EQ(s.gain, 3.0);
  EXPECT_EQ(s.lane, std::nullopt);
  EXPECT_EQ(set(R"(["set",1,2,0.5,null])"), set(R"({"op":"set","word":1,"at":2,"gain":0.5})"));

  // Inside an operation a choice's one-key object may hold {} as well as null.
  EXPECT_EQ(set(R"({"op":"set","word":1,"at":2,"gain":0,"slot":{"in":{}}})").slot,
            family::Lane::In);
  EXPECT_EQ(set(R"({"op":"set","word":1,"at":2,"gain":0,"slot":{"combo":null}})").slot,
            family::Lane::Combo);
  auto fixes = set(R"({"op":"set","word":1,"at":2,"gain":0,"fixes":{"10":"b","3":"a"}})").fixes;
  EXPECT_EQ(fixes, (std::map<std::uint32_t, std::string>{{3, "a"}, {10, "b"}}));
}

TEST(Ops, FailureTexts) {
  const std::string set = R"({"op":"set","word":1,"at":2,"gain":0,)";
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"op":"Undo"})", "unknown variant `Undo`, expected one of `set`, `note`, `undo`, `redo`"},
      {"{}", "missing field `op`"},
      {"[]", "missing field `op`"},
      {R"("undo")", "invalid type: string \"undo\", expected internally tagged enum Op"},
      {"null", "invalid type: null, expected internally tagged enum Op"},
      {R"({"op":5})", "invalid type: integer `5`, expected variant identifier"},
      {R"([null])", "invalid type: null, expected variant identifier"},
      {R"(["undo",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"({"op":"set","word":4294967296,"at":0,"gain":0})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"op":"set","word":-1,"at":0,"gain":0})", "invalid value: integer `-1`, expected u32"},
      {R"({"op":"set","word":1.0,"at":0,"gain":0})",
       "invalid type: floating point `1.0`, expected u32"},
      {R"({"op":"set","word":null,"at":0,"gain":0})", "invalid type: null, expected u32"},
      {R"({"op":"set","word":0,"at":9223372036854775808,"gain":0})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"op":"set","word":0,"at":0,"gain":"3"})", "invalid type: string \"3\", expected f64"},
      {R"({"op":"set","gain":1})", "missing field `word`"},
      {R"({"op":"set","word":"b","at":"a"})", "invalid type: string \"a\", expected i64"},
      {R"({"op":"set","word":0,"at":0,"gain":0,"zz":1})",
       "unknown field `zz`, expected one of `word`, `at`, `gain`, `lane`, `on`, `slot`, `fixes`, "
       "`span`, `each`"},
      {R"({"op":"note"})", "missing field `text`"},
      // The array form: an optional field without default still needs its
      // element; left-over elements are counted in sequence.
      {R"(["set",1,5,2.5])", "invalid length 3, expected struct variant Op::Set with 9 elements"},
      {R"(["set",1,5,2.5,null,false,null,{},[0,0],[0,null],9])",
       "invalid length 10, expected 9 elements in sequence"},
      {R"(["note"])", "invalid length 0, expected struct variant Op::Note with 1 element"},
      {R"(["note","a","b"])", "invalid length 2, expected 1 element in sequence"},
      {set + R"("on":0})", "invalid type: integer `0`, expected a boolean"},
      {set + R"("on":null})", "invalid type: null, expected a boolean"},
      {set + R"("slot":{"in":1}})", "invalid type: integer `1`, expected unit"},
      {set + R"("slot":{"in":null,"out":null}})",
       "invalid value: map, expected map with a single key"},
      {set + R"("slot":{}})", "invalid value: map, expected map with a single key"},
      {set + R"("slot":3})", "invalid type: integer `3`, expected string or map"},
      {set + R"("slot":"In"})",
       "unknown variant `In`, expected one of `in`, `out`, `loop`, `combo`"},
      {set + R"("fixes":{"a":"x"}})", "invalid type: string \"a\", expected u32"},
      {set + R"("fixes":[]})", "invalid type: sequence, expected a map"},
      {set + R"("span":[1]})", "invalid length 1, expected an array of length 2"},
      {set + R"("span":[1,2,3]})", "invalid length 3, expected 2 elements in sequence"},
      {set + R"("span":"1,2"})", "invalid type: string \"1,2\", expected an array of length 2"},
      {set + R"("each":[1]})", "invalid length 1, expected a tuple of size 2"},
      {set + R"("each":[1,null,3]})", "invalid length 3, expected 2 elements in sequence"},
      {set + R"("each":{}})", "invalid type: map, expected a tuple of size 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.text), c.want) << c.text;
}

TEST(Ops, HistorySteps) {
  EXPECT_EQ(*ops::history_step<Op>(ops::Step::Undo), Op{family::Undo{}});
  EXPECT_EQ(*ops::history_step<Op>(ops::Step::Redo), Op{family::Redo{}});
  EXPECT_EQ(ops::history_step<family::Bare>(ops::Step::Redo).error(),
            "history: unknown variant `redo`, expected `note`");
}

}  // namespace ops_test
