// Reading described records from value trees (no positions, keys in byte
// order), the rules of an operation's content, and writing into trees.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sample_records.hpp"
#include "vx_core/json.hpp"
#include "vx_core/schema/transcript_json.hpp"

namespace record_value_test {

using namespace vx_core;
using namespace sample;

json::Value tree(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : json::Value();
}

template <class T>
std::string err(std::string_view text,
                const record::ValueReadRules& rules = record::rules::parsed_value) {
  auto r = json::from_value<T>(tree(text), rules);
  if (r) return "ok";
  EXPECT_FALSE(r.error().has_position());
  return r.error().message;
}

template <class T>
T ok(std::string_view text, const record::ValueReadRules& rules = record::rules::parsed_value) {
  auto r = json::from_value<T>(tree(text), rules);
  EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error().message);
  return r ? *r : T{};
}

TEST(RecordValue, RecordForms) {
  EXPECT_EQ(ok<At>(R"({"x":1,"y":2})"), (At{1, 2}));
  EXPECT_EQ(ok<At>("[1,2]"), (At{1, 2}));
  EXPECT_EQ(ok<Marker>(R"({"at":1,"label":"x","count":1,"z":"anything"})").at, 1);
  EXPECT_EQ(ok<SetOp>(R"({"a":1,"b":null})"), ok<SetOp>(R"({"a":1})"));
  EXPECT_EQ(ok<SetOp>(R"([1,null])"), (SetOp{1, {}, false, {}}));
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"[1]", "invalid length 1, expected struct At with 2 elements"},
      {"[1,2,3]", "invalid length 3, expected fewer elements in array"},
      {R"("1,2")", "invalid type: string \"1,2\", expected struct At"},
      {R"({"x":1,"y":2,"z":"anything"})", "unknown field `z`, expected `x` or `y`"},
      {R"({"y":"h","x":"w"})", "invalid type: string \"w\", expected f64"},
      {R"({"y":1})", "missing field `x`"},
      {R"({"x":null,"y":1})", "invalid type: null, expected f64"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<At>(c.text), c.want) << c.text;
  EXPECT_EQ(err<SetOp>(R"({"a":1,"b":null,"c":null})"), "invalid type: null, expected a boolean");
  EXPECT_EQ(err<Marker>(R"([1,"x",null])"),
            "invalid length 6, expected struct Marker with 7 elements");
  EXPECT_EQ(err<Rgba>(R"({"r":1})"), "invalid type: map, expected tuple struct Rgba");
  EXPECT_EQ(err<Rgba>("[1,2,3]"), "invalid length 3, expected tuple struct Rgba with 4 elements");
  EXPECT_EQ(ok<Rgba>("[255,128,0,255]"), (Rgba{255, 128, 0, 255}));
}

TEST(RecordValue, Numbers) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"a":3.0,"b":null})", "invalid type: floating point `3.0`, expected u32"},
      {R"({"a":-1,"b":null})", "invalid value: integer `-1`, expected u32"},
      {R"({"a":4294967296,"b":null})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"a":"1","b":null})", "invalid type: string \"1\", expected u32"},
      {R"({"a":4294967295,"b":null})", "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<SetOp>(c.text), c.want) << c.text;
  EXPECT_EQ(err<std::int64_t>("9223372036854775808"),
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(err<std::uint64_t>("18446744073709551616"),
            "invalid type: floating point `1.8446744073709552e19`, expected u64");
  EXPECT_EQ(ok<double>("7"), 7.0);
  EXPECT_EQ(err<bool>("1"), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(err<bool>(R"("true")"), "invalid type: string \"true\", expected a boolean");
}

TEST(RecordValue, EnumerationsAndCompounds) {
  EXPECT_EQ(ok<Strength>(R"("subtle")"), Strength::Subtle);
  EXPECT_EQ(ok<Strength>(R"({"subtle":null})"), Strength::Subtle);
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"subtle":{}})", "invalid type: map, expected unit"},
      {R"({"subtle":1})", "invalid type: integer `1`, expected unit"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"subtle":null,"normal":null})", "invalid value: map, expected map with a single key"},
      {"0", "invalid type: integer `0`, expected string or map"},
      {R"("loud")", "unknown variant `loud`, expected one of `subtle`, `normal`, `punchy`"},
      {R"({"loud":{}})", "unknown variant `loud`, expected one of `subtle`, `normal`, `punchy`"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<Strength>(c.text), c.want) << c.text;
  struct CompoundCase {
    std::string text;
    std::string want;
  } compounds[] = {
      {R"({"face":[1]})", "invalid length 1, expected an array of length 4"},
      {R"({"face":[1,2,3,4,5]})", "invalid length 5, expected fewer elements in array"},
      {R"({"face":"x"})", "invalid type: string \"x\", expected an array of length 4"},
      {R"({"fixes":{"a":"x"}})", "invalid value: expected key to be a number in quotes"},
      {R"({"fixes":{"1x":"x"}})", "invalid value: expected key to be a number in quotes"},
      {R"({"fixes":{"4294967296":"x"}})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"fixes":[]})", "invalid type: sequence, expected a map"},
      {R"({"names":"a"})", "invalid type: string \"a\", expected a sequence"},
      {R"({"pics":[null,1]})", "invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : compounds) EXPECT_EQ(err<Compounds>(c.text), c.want) << c.text;
  Compounds c = ok<Compounds>(
      R"({"fixes":{"12":"a","9":"b"},"names":["b","a","b"],"defaults":{"riser":"r"}})");
  EXPECT_EQ(c.fixes.at(12), "a");
  EXPECT_EQ(c.names.size(), 2u);
  EXPECT_EQ(c.defaults.at(Role::Riser), "r");
}

TEST(RecordValue, OperationContentRules) {
  EXPECT_EQ(ok<Op>(R"({"op":"undo","extra":1})"), Op{Undo{}});
  EXPECT_EQ(ok<Op>(R"(["undo"])"), Op{Undo{}});
  EXPECT_EQ(ok<Op>(R"({"b":2,"op":"set","a":1})"), Op{(SetOp{1, 2, false, {}})});
  // Inside an operation a one-key enumeration object may hold {}.
  EXPECT_EQ(std::get<SetOp>(ok<Op>(R"({"op":"set","a":1,"b":null,"axis":{"y":{}}})")).axis,
            Axis::Y);
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"(["undo",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"({"op":"Undo"})", "unknown variant `Undo`, expected one of `set`, `undo`, `redo`"},
      {"{}", "missing field `op`"},
      {"[]", "missing field `op`"},
      {R"("undo")", "invalid type: string \"undo\", expected internally tagged enum Op"},
      {R"({"op":5})", "invalid type: integer `5`, expected variant identifier"},
      {R"(["set",1])", "invalid length 1, expected struct variant Op::Set with 4 elements"},
      {R"(["set",1,null,true,"x",9])", "invalid length 5, expected 4 elements in sequence"},
      {R"({"op":"set","b":1})", "missing field `a`"},
      {R"({"op":"set","a":1,"b":null,"zz":1})",
       "unknown field `zz`, expected one of `a`, `b`, `c`, `axis`"},
      {R"({"op":"set","b":"x","a":"y"})", "invalid type: string \"y\", expected u32"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<Op>(c.text), c.want) << c.text;
  // An entry point may word its messages its own way: the edit operations'
  // decoder names a refused null "unit value".
  record::ValueReadRules op_words;
  op_words.content.null_word = "unit value";
  EXPECT_EQ(err<Op>(R"({"op":"set","a":null,"b":null})", op_words),
            "invalid type: unit value, expected u32");
  record::ValueReadRules in_sequence;
  in_sequence.tree.too_long = record::TooLong::ElementsInSequence;
  EXPECT_EQ(err<At>("[1,2,3]", in_sequence), "invalid length 3, expected 2 elements in sequence");
  record::ValueReadRules typed_keys;
  typed_keys.tree.number_keys = record::NumberKeys::TypeError;
  EXPECT_EQ((err<std::map<std::uint32_t, int>>(R"({"a":1})", typed_keys)),
            "invalid type: string \"a\", expected u32");
}

TEST(RecordValue, HeldAndEmbeddedAndUnions) {
  Entry e = ok<Entry>(R"({"name":"n","notes":{"x":1}})");
  EXPECT_EQ(json::write(json::Value(e.extra), json::Layout::Compact), R"({"notes":{"x":1}})");
  EXPECT_EQ(err<Entry>(R"(["n"])"), "invalid type: sequence, expected struct Entry");
  EXPECT_EQ(ok<Outer>(R"({"id":"x","a":1})"), (Outer{"x", {1, false}}));
  EXPECT_EQ(err<Outer>(R"({"id":"x","a":1,"q":1})"), "unknown field `q`");
  EXPECT_EQ(ok<Edits>(R"({"change":{"move":[4]}})").change, Change{Move{4}});
  EXPECT_EQ(err<Edits>(R"({"change":"move"})"),
            "invalid type: unit variant, expected struct variant");
  EXPECT_EQ(err<Edits>(R"({"change":3})"), "invalid type: integer `3`, expected string or map");
  EXPECT_EQ(err<Edits>(R"({"clip":{"kIn":1}})"),
            "data did not match any variant of untagged enum ClipRef");
  EXPECT_EQ(ok<Edits>(R"({"clip":{"item":7}})").clip, ClipRef{Item{7}});
  // An array is never a Main, but still the array form of an Item.
  EXPECT_EQ(err<Edits>(R"({"clip":[1,2]})"),
            "data did not match any variant of untagged enum ClipRef");
  EXPECT_EQ(ok<Edits>(R"({"clip":[7]})").clip, ClipRef{Item{7}});
}

TEST(RecordValue, WritingIntoATree) {
  Marker m{1, "x", {}, 2, {"t"}, true, 3};
  auto v = json::to_value(m);
  ASSERT_TRUE(v);
  // Keys in byte order; integers stay integers, whole floats stay floats.
  EXPECT_EQ(
      json::write(*v, json::Layout::Compact),
      R"({"at":1,"count":3,"hidden":true,"label":"x","lane":null,"tags":["t"],"weight":2.0})");
  EXPECT_EQ(
      *json::to_json(m, json::Layout::Compact),
      R"({"at":1,"label":"x","lane":null,"weight":2.0,"tags":["t"],"hidden":true,"count":3})");
  EXPECT_EQ(json::from_value<Marker>(*v), m);
  EXPECT_EQ(json::write(*json::to_value(Op{SetOp{1, {}, false, {}}}), json::Layout::Compact),
            R"({"a":1,"b":null,"c":false,"op":"set"})");
  EXPECT_EQ(json::write(*json::to_value(Op{Redo{}}), json::Layout::Compact), R"({"op":"redo"})");
  EXPECT_EQ(json::write(*json::to_value(Rgba{255, 128, 0, 255}), json::Layout::Compact),
            "[255,128,0,255]");
  Compounds c;
  c.fixes = {{10, "a"}, {9, "b"}};
  c.face = {NAN, INFINITY, 1, 0.5};
  c.peak = 0.35f;
  auto cv = json::to_value(c);
  EXPECT_EQ(json::write(cv->as_object().at("fixes"), json::Layout::Compact),
            R"({"10":"a","9":"b"})");
  EXPECT_EQ(json::write(cv->as_object().at("face"), json::Layout::Compact), "[null,null,1.0,0.5]");
  EXPECT_EQ(json::from_value<Compounds>(*cv).error().message, "invalid type: null, expected f64");
  EXPECT_EQ(json::from_value<Compounds>(*json::to_value(Compounds{}))->face,
            (std::array<double, 4>{}));
}

TEST(RecordValue, TranscriptRoundTripsThroughEveryForm) {
  using namespace vx_core::schema::transcript;
  Word w{3,    "okay", "?",   {10}, {20},
         {11}, {19},   0.875, 7,    {TranscriberId::Crisperwhisper},
         true, 1,      250,   true, time::SampleTime{12},
         {}};
  Transcript t{{TranscriberId::AppleSpeechAnalyzer}, {w, w}};
  for (auto layout : {json::Layout::Pretty, json::Layout::Compact})
    EXPECT_EQ(json::parse_json_bytes<Transcript>(*json::to_json(t, layout)), t);
  auto v = json::to_value(t);
  EXPECT_EQ(json::from_value<Transcript>(*v), t);
  EXPECT_EQ(json::parse_json_bytes<Transcript>(json::write(*v)), t);
}

TEST(RecordWrite, LayoutSkipRulesAndFailures) {
  Marker m{1, "a\tb\x01", 2, 1, {}, false, 0};
  EXPECT_EQ(*json::to_json(m),
            "{\n  \"at\": 1,\n  \"label\": \"a\\tb\\u0001\",\n  \"lane\": 2,\n  \"weight\": 1.0,\n"
            "  \"count\": 0\n}");
  EXPECT_EQ(*json::to_json(std::vector<int>{}), "[]");
  EXPECT_EQ(*json::to_json(Nothing{}), "{}");
  EXPECT_EQ(*json::to_json(std::map<std::string, std::vector<int>>{{"b", {}}, {"a", {1}}}),
            "{\n  \"a\": [\n    1\n  ],\n  \"b\": []\n}");
  EXPECT_EQ(*json::to_json(std::set<std::string>{"zeta", "alpha"}, json::Layout::Compact),
            R"(["alpha","zeta"])");
  Compounds c;
  c.file = std::filesystem::path("bad\xff");
  EXPECT_EQ(json::to_json(c).error().message, "path contains invalid UTF-8 characters");
  EXPECT_EQ(json::to_json(c, json::Layout::Compact).error().message,
            "path contains invalid UTF-8 characters");
  EXPECT_EQ(json::to_value(c).error().message, "path contains invalid UTF-8 characters");
  EXPECT_EQ(*json::to_json(std::vector<double>{1e16, 1e-7, NAN}, json::Layout::Compact),
            "[1e16,1e-7,null]");
  record::TextStyle hash{record::Layout::Compact, true};
  EXPECT_EQ(*json::to_json(std::vector<float>{0.35f, 1e13f, 45.0f}, hash), "[0.35,1e+13,45.0]");
}

}  // namespace record_value_test
