// The layer transform record and the key references of keyframe edits, from
// text and from parsed values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vx_core/json.hpp"
#include "vx_jobs/layers_json.hpp"

namespace layers_test {

using namespace vx_core;
using vx_jobs::layers::KeyRef;
using vx_jobs::layers::Transform;

TEST(TransformJson, ReadsAndWrites) {
  auto full_canvas =
      json::parse_json_bytes<Transform>(R"({"x":540,"y":960,"w":1080,"h":1920,"opacity":1})");
  ASSERT_TRUE(full_canvas);
  EXPECT_EQ(*full_canvas, (Transform{540, 960, 1080, 1920, 0, 1, std::nullopt}));
  EXPECT_EQ(*json::to_json(*full_canvas, json::Layout::Compact),
            R"({"x":540.0,"y":960.0,"w":1080.0,"h":1920.0,"rotation_deg":0.0,"opacity":1.0})");
  Transform cover{1, 2, 3, 4, -90, 0.5, std::array{0.25, 1.0}};
  EXPECT_EQ(
      *json::to_json(cover, json::Layout::Compact),
      R"({"x":1.0,"y":2.0,"w":3.0,"h":4.0,"rotation_deg":-90.0,"opacity":0.5,"cover":[0.25,1.0]})");
  EXPECT_EQ(json::parse_json_bytes<Transform>("[1,2,3,4,-90,0.5,[0.25,1]]"), cover);
  EXPECT_EQ(
      json::parse_json_bytes<Transform>(R"({"x":1,"y":2,"w":3,"h":4,"opacity":0.5,"cover":null})")
          ->cover,
      std::nullopt);

  const std::string keys = "expected one of `x`, `y`, `w`, `h`, `rotation_deg`, `opacity`, `cover`";
  struct Case {
    std::string text;
    std::string from_text;
    std::string from_value;
  } cases[] = {
      {R"({"x":540,"y":960,"w":1080,"h":1920})", "missing field `opacity` at line 1 column 35",
       "missing field `opacity`"},
      {"[1,2,3,4]",
       "invalid length 5, expected struct Transform with 7 elements at line 1 column 9",
       "invalid length 5, expected struct Transform with 7 elements"},
      {"[1,2,3,4,0,1,[0,1],9]", "trailing characters at line 1 column 20",
       "invalid length 8, expected fewer elements in array"},
      {R"({"x":1,"y":2,"w":3,"h":4,"opacity":1,"cover":[0.5]})",
       "invalid length 1, expected an array of length 2 at line 1 column 50",
       "invalid length 1, expected an array of length 2"},
      {R"({"x":1,"y":2,"w":3,"h":4,"opacity":1,"cover":[0,1,2]})",
       "trailing characters at line 1 column 51",
       "invalid length 3, expected fewer elements in array"},
      {R"({"x":1,"y":2,"w":3,"h":4,"opacity":1,"scale":2})",
       "unknown field `scale`, " + keys + " at line 1 column 44", "unknown field `scale`, " + keys},
      {R"({"x":"1","y":2,"w":3,"h":4,"opacity":1})",
       "invalid type: string \"1\", expected f64 at line 1 column 8",
       "invalid type: string \"1\", expected f64"},
      {R"({"x":1,"y":2,"w":3,"h":4,"rotation_deg":null,"opacity":1})",
       "invalid type: null, expected f64 at line 1 column 44", "invalid type: null, expected f64"},
  };
  for (const auto& c : cases) {
    auto text = json::parse_json_bytes<Transform>(c.text);
    ASSERT_FALSE(text) << c.text;
    EXPECT_EQ(text.error().text(), c.from_text) << c.text;
    auto value = json::from_value<Transform>(json::parse(c.text).value());
    ASSERT_FALSE(value) << c.text;
    EXPECT_EQ(value.error().text(), c.from_value) << c.text;
  }
}

TEST(KeyRefJson, ReadAsAnOperationCarriesThem) {
  // As a keyframe edit's content reads its list of keys.
  const record::ValueReadRules content{record::ValueReadRules{}.content};
  auto keys = [&](std::string_view text) -> std::string {
    auto r = json::from_value<std::vector<KeyRef>>(json::parse(text).value(), content);
    return r ? "ok" : r.error().message;
  };
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"([{"prop":"x","at":1200},["opacity",-5]])", "ok"},
      {"[]", "ok"},
      {R"([{"prop":"x","at":10,"item":3}])", "unknown field `item`, expected `prop` or `at`"},
      {R"([{"prop":"x","at":10,"value":1}])", "unknown field `value`, expected `prop` or `at`"},
      {R"([{"prop":"x"}])", "missing field `at`"},
      {R"([{"at":1}])", "missing field `prop`"},
      {R"([{"prop":"x","at":1.5}])", "invalid type: floating point `1.5`, expected i64"},
      {R"([{"prop":null,"at":1}])", "invalid type: null, expected a string"},
      {R"([["x"]])", "invalid length 1, expected struct KeyRef with 2 elements"},
      {R"([["x",1,2]])", "invalid length 3, expected 2 elements in sequence"},
      {R"([["x",1],{"prop":"y"},5])", "missing field `at`"},
      {R"({"prop":"x","at":1})", "invalid type: map, expected a sequence"},
      {"[5]", "invalid type: integer `5`, expected struct KeyRef"},
  };
  for (const auto& c : cases) EXPECT_EQ(keys(c.text), c.want) << c.text;
  EXPECT_EQ(json::from_value<std::vector<KeyRef>>(
                json::parse(R"([["x",1200],{"at":-5,"prop":"mask_feather"}])").value(), content),
            (std::vector<KeyRef>{{"x", 1200}, {"mask_feather", -5}}));
  EXPECT_EQ(*json::to_json(KeyRef{"x", 1200}, json::Layout::Compact), R"({"prop":"x","at":1200})");
}

}  // namespace layers_test
