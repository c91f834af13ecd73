// The output aspect as a choice: read from a value tree, from an operation's
// content and from text; always written as its name.

#include <gtest/gtest.h>

#include "vx_core/aspect_json.hpp"
#include "vx_core/json.hpp"

namespace aspect_json_test {

using namespace vx_core;
using aspect::Aspect;

const record::ValueReadRules kContent{record::rules::parsed_value.content,
                                      record::rules::parsed_value.content};

std::string from_tree(std::string_view text, const record::ValueReadRules& rules) {
  auto r = json::from_value<Aspect>(*json::parse(text), rules);
  return r ? std::string(aspect::to_text(*r)) : r.error().message;
}

std::string from_text(std::string_view text) {
  auto r = json::parse_json_text<Aspect>(text);
  auto b = json::parse_json_bytes<Aspect>(text);
  EXPECT_EQ(r.has_value(), b.has_value()) << text;
  if (!r) {
    EXPECT_EQ(r.error(), b.error()) << text;
    return r.error().text();
  }
  return std::string(aspect::to_text(*r));
}

const std::string kNames = "expected one of `9:16`, `4:5`, `1:1`, `4:3`";

TEST(AspectJson, ReadFromValues) {
  struct Case {
    std::string text;
    std::string tree;     // from a parsed value
    std::string content;  // from an operation's remaining entries
  } cases[] = {
      {R"("1:1")", "1:1", "1:1"},
      {R"({"4:3":null})", "4:3", "4:3"},
      {R"({"4:3":{}})", "invalid type: map, expected unit", "4:3"},
      {R"({"4:3":0})", "invalid type: integer `0`, expected unit",
       "invalid type: integer `0`, expected unit"},
      {R"({"4:3":null,"1:1":null})", "invalid value: map, expected map with a single key",
       "invalid value: map, expected map with a single key"},
      {"{}", "invalid value: map, expected map with a single key",
       "invalid value: map, expected map with a single key"},
      {R"("16:9")", "unknown variant `16:9`, " + kNames, "unknown variant `16:9`, " + kNames},
      {R"("9:16 ")", "unknown variant `9:16 `, " + kNames, "unknown variant `9:16 `, " + kNames},
      {R"({"4x5":1})", "unknown variant `4x5`, " + kNames, "unknown variant `4x5`, " + kNames},
      {"0", "invalid type: integer `0`, expected string or map",
       "invalid type: integer `0`, expected string or map"},
      {"null", "invalid type: null, expected string or map",
       "invalid type: null, expected string or map"},
      {"[\"1:1\"]", "invalid type: sequence, expected string or map",
       "invalid type: sequence, expected string or map"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(from_tree(c.text, record::rules::parsed_value), c.tree) << c.text;
    EXPECT_EQ(from_tree(c.text, kContent), c.content) << c.text;
  }
}

TEST(AspectJson, ReadFromText) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"( "9:16")", "9:16"},
      {"\n{ \"4:3\" : null }", "4:3"},
      {R"("4:\u0035")", "4:5"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  ", "EOF while parsing a value at line 1 column 2"},
      {"3", "expected value at line 1 column 1"},
      {"null", "expected value at line 1 column 1"},
      {R"("4x5")", "unknown variant `4x5`, " + kNames + " at line 1 column 5"},
      {"{}", "expected value at line 1 column 2"},
      {"{3:null}", "key must be a string at line 1 column 2"},
      {R"({"4:3": 0})", "invalid type: integer `0`, expected unit at line 1 column 9"},
      {R"({"4:3": nul})", "expected ident at line 1 column 12"},
      {R"({"4:3": null)", "EOF while parsing an object at line 1 column 12"},
      {R"({"4:3": null, "1:1": null})", "expected value at line 1 column 13"},
      {R"({"4:3")", "EOF while parsing an object at line 1 column 6"},
  };
  for (const auto& c : cases) EXPECT_EQ(from_text(c.text), c.want) << c.text;
}

TEST(AspectJson, WrittenAsItsName) {
  for (auto a : {Aspect::Portrait9x16, Aspect::Portrait4x5, Aspect::Square, Aspect::Landscape4x3}) {
    std::string name(aspect::to_text(a));
    EXPECT_EQ(*json::to_json(a), "\"" + name + "\"");
    EXPECT_EQ(*json::to_value(a), json::Value(name));
  }
  EXPECT_EQ(*json::to_json(*json::parse_json_text<Aspect>(R"({"4:3":null})")), "\"4:3\"");
}

}  // namespace aspect_json_test
