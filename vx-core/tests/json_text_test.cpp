// The JSON text layer: syntax errors with their positions, numbers, strings,
// nesting, what may follow a value, and the shared text forms.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vx_core/json.hpp"

namespace json_text_test {

using namespace vx_core;

std::string parse_result(std::string_view text) {
  auto v = json::parse(text);
  return v ? "ok " + json::write(*v, json::Layout::Compact) : v.error().text();
}

TEST(JsonText, SyntaxErrorsCarryTheirPositions) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"x", "expected value at line 1 column 1"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"+1", "expected value at line 1 column 1"},
      {".5", "expected value at line 1 column 1"},
      {"NaN", "expected value at line 1 column 1"},
      {"Infinity", "expected value at line 1 column 1"},
      {"trux", "expected ident at line 1 column 4"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,2:3}", "key must be a string at line 1 column 8"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{} ,", "trailing characters at line 1 column 4"},
      {std::string("{}\0", 3), "trailing characters at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"-01", "invalid number at line 1 column 3"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"[1e]", "invalid number at line 1 column 4"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xe2\x82\"", "invalid unicode code point at line 1 column 4"},
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"{\n  \"a\": x\n}", "expected value at line 2 column 8"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_result(c.text), c.want) << c.text;
}

TEST(JsonText, NumbersKeepTheirKind) {
  struct Case {
    std::string text;
    json::Value::Kind kind;
  } cases[] = {
      {"0", json::Value::Kind::PosInt},
      {"18446744073709551615", json::Value::Kind::PosInt},
      {"18446744073709551616", json::Value::Kind::Float},
      {"-9223372036854775808", json::Value::Kind::NegInt},
      {"-9223372036854775809", json::Value::Kind::Float},
      {"-0", json::Value::Kind::Float},
      {"1.0", json::Value::Kind::Float},
      {"1e0", json::Value::Kind::Float},
  };
  for (const auto& c : cases) {
    auto v = json::parse(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->kind(), c.kind) << c.text;
  }
  EXPECT_TRUE(std::signbit(json::parse("-0")->as_float()));
  EXPECT_EQ(json::parse("1e-400")->as_float(), 0.0);
  EXPECT_EQ(json::parse("-9223372036854775808")->as_neg_int(), INT64_MIN);
}

TEST(JsonText, StringsDecodeEscapesAndValidateUtf8) {
  auto v = json::parse(R"("a\"b\\c\/\b\f\n\r\t\u00e9\ud83d\ude00\u0000")");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->as_string(), std::string("a\"b\\c/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80\0", 18));
  EXPECT_EQ(json::parse("\"\xF0\x9F\x98\x80 ok\"")->as_string(), "\xF0\x9F\x98\x80 ok");
  // Overlong forms and surrogates in UTF-8 are refused.
  EXPECT_FALSE(json::parse("\"\xC0\xAF\""));
  EXPECT_FALSE(json::parse("\"\xED\xA0\x80\""));
}

TEST(JsonText, NestingAllowsAHundredAndTwentySevenLevels) {
  auto nest = [](int n, char open, char close) {
    return std::string(static_cast<std::size_t>(n), open) +
           std::string(static_cast<std::size_t>(n), close);
  };
  EXPECT_TRUE(json::parse(nest(127, '[', ']')));
  EXPECT_EQ(parse_result(nest(128, '[', ']')), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  objects += "1" + std::string(128, '}');
  EXPECT_EQ(parse_result(objects), "recursion limit exceeded at line 1 column 636");
}

TEST(JsonText, RepeatedKeyKeepsTheLastValueInATree) {
  EXPECT_EQ(parse_result(R"({"b":1,"a":2,"b":3})"), R"(ok {"a":2,"b":3})");
}

TEST(JsonText, FloatsAreShortestWithTheirLayout) {
  struct Case {
    double v;
    std::string want;
  } cases[] = {
      {3.0, "3.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-1.0, "-1.0"},
      {0.1, "0.1"},
      {2.5, "2.5"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e300, "1.5e300"},
      {123e15, "1.23e17"},
      {0.00001, "0.00001"},
      {1e-6, "1e-6"},
      {1e-7, "1e-7"},
      {2.5e-7, "2.5e-7"},
      {5e-324, "5e-324"},
      {0.3, "0.3"},
      {1.0 / 3, "0.3333333333333333"},
  };
  for (const auto& c : cases) EXPECT_EQ(json::format_f64(c.v), c.want) << c.want;
  EXPECT_EQ(json::format_f64(1e16, true), "1e+16");
  EXPECT_EQ(json::format_f64(2.5e-7, true), "2.5e-7");
  struct Single {
    float v;
    std::string want;
  } singles[] = {{0.35f, "0.35"}, {0.25f, "0.25"},     {45.0f, "45.0"}, {1e12f, "1000000000000.0"},
                 {1e13f, "1e13"}, {1e-6f, "0.000001"}, {1e-7f, "1e-7"}};
  for (const auto& c : singles) EXPECT_EQ(json::format_f32(c.v), c.want) << c.want;
}

TEST(JsonText, WritersEscapeAndLayOut) {
  EXPECT_EQ(json::quote("a\"b\\c\b\f\n\r\t\x01\x1f/\xC3\xA9\x7f"),
            "\"a\\\"b\\\\c\\b\\f\\n\\r\\t\\u0001\\u001f/\xC3\xA9\x7f\"");
  json::Value v(
      json::Object{{"a", json::Value(1)}, {"b", json::Value(json::Array{json::Value(true)})}});
  EXPECT_EQ(json::write(v), "{\n  \"a\": 1,\n  \"b\": [\n    true\n  ]\n}");
  EXPECT_EQ(json::write(v, json::Layout::Compact), "{\"a\":1,\"b\":[true]}");
  json::Value empties(
      json::Object{{"a", json::Value(json::Object{})}, {"b", json::Value(json::Array{})}});
  EXPECT_EQ(json::write(empties), "{\n  \"a\": {},\n  \"b\": []\n}");
  json::Value nan(json::Array{json::Value(std::nan("")), json::Value(-HUGE_VAL), json::Value(2.0)});
  EXPECT_EQ(json::write(nan, json::Layout::Compact), "[null,null,2.0]");
}

}  // namespace json_text_test
