// Keyframe keys and tracks: read from stored text and from value trees,
// written as value trees and text, and evaluated over time.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_animate/keyframes_json.hpp"

namespace keyframes_test {

using namespace vx_animate::keyframes;
namespace json = vx_core::json;

// "ok", or the text reader's message with its position.
template <class T>
std::string text_err(std::string_view text) {
  auto r = json::parse_json_bytes<T>(text);
  return r ? "ok" : r.error().text();
}

TEST(Keyframes, KeysAndTracksRead) {
  struct Case {
    std::string text;
    std::string tree;   // from a value tree
    std::string bytes;  // from stored text
  } cases[] = {
      {R"({"at":5,"value":1})", "ok", "ok"},
      {"[5,1]", "ok", "ok"},
      {R"([5,1,"hold"])", "ok", "ok"},
      {R"({"at":0,"value":2,"colour":"red"})", "ok", "ok"},
      {"[5]", "invalid length 1, expected struct Key with 3 elements",
       "invalid length 1, expected struct Key with 3 elements at line 1 column 3"},
      {R"([5,1,"hold",0])", "invalid length 4, expected fewer elements in array",
       "trailing characters at line 1 column 13"},
      {R"({"at":1.5,"value":1})", "invalid type: floating point `1.5`, expected i64",
       "invalid type: floating point `1.5`, expected i64 at line 1 column 9"},
      {R"({"value":1})", "missing field `at`", "missing field `at` at line 1 column 11"},
      {R"({})", "missing field `at`", "missing field `at` at line 1 column 2"},
      {R"({"at":1})", "missing field `value`", "missing field `value` at line 1 column 8"},
      {R"({"at":1,"value":"x"})", "invalid type: string \"x\", expected f64",
       "invalid type: string \"x\", expected f64 at line 1 column 19"},
      {R"({"at":0,"value":2,"ease":"bounce"})",
       "unknown variant `bounce`, expected one of `linear`, `ease_in`, `ease_out`, "
       "`ease_in_out`, `hold`",
       "unknown variant `bounce`, expected one of `linear`, `ease_in`, `ease_out`, "
       "`ease_in_out`, `hold` at line 1 column 33"},
      {R"({"at":0,"value":2,"ease":"linear","at":3})", "ok",
       "duplicate field `at` at line 1 column 38"},
      {"true", "invalid type: boolean `true`, expected struct Key",
       "invalid type: boolean `true`, expected struct Key at line 1 column 4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(recs::err<Key>(c.text), c.tree) << c.text;
    EXPECT_EQ(text_err<Key>(c.text), c.bytes) << c.text;
  }
  EXPECT_EQ(recs::ok<Key>(R"({"at":5,"value":1})"), (Key{5, 1.0, KeyEase::EaseInOut}));
  EXPECT_EQ(recs::ok<Key>("[5,1]"), (Key{5, 1.0, KeyEase::EaseInOut}));
  EXPECT_EQ(recs::ok<Key>(R"({"at":-3,"value":1,"ease":{"hold":null}})"),
            (Key{-3, 1.0, KeyEase::Hold}));

  struct TrackCase {
    std::string text;
    std::string tree;
    std::string bytes;
  } tracks[] = {
      {R"({"keys":[]})", "ok", "ok"},
      {R"({"keys":[],"name":"x"})", "ok", "ok"},
      {R"([[[0,1]]])", "ok", "ok"},
      {R"({})", "missing field `keys`", "missing field `keys` at line 1 column 2"},
      {R"({"keys":null})", "invalid type: null, expected a sequence",
       "invalid type: null, expected a sequence at line 1 column 12"},
      {R"({"keys":{}})", "invalid type: map, expected a sequence",
       "invalid type: map, expected a sequence at line 1 column 9"},
      {"[]", "invalid length 0, expected struct Track with 1 element",
       "invalid length 0, expected struct Track with 1 element at line 1 column 2"},
      {R"({"keys":[[0,1],[0]]})", "invalid length 1, expected struct Key with 3 elements",
       "invalid length 1, expected struct Key with 3 elements at line 1 column 18"},
      {"5", "invalid type: integer `5`, expected struct Track",
       "invalid type: integer `5`, expected struct Track at line 1 column 1"},
  };
  for (const auto& c : tracks) {
    EXPECT_EQ(recs::err<Track>(c.text), c.tree) << c.text;
    EXPECT_EQ(text_err<Track>(c.text), c.bytes) << c.text;
  }
  // Keys stay in the given order, a repeated time included.
  EXPECT_EQ(recs::ok<Track>(R"({"keys":[[9,1],[2,2],[2,3,"linear"]]})").keys,
            (std::vector<Key>{
                {9, 1, KeyEase::EaseInOut}, {2, 2, KeyEase::EaseInOut}, {2, 3, KeyEase::Linear}}));
  // An owner's tracks by property name: a name given twice keeps the later track.
  auto owner = recs::ok<std::map<std::string, Track>>(
      R"({"x":{"keys":[[0,1]]},"opacity":{"keys":[]},"x":{"keys":[[4,2]]}})");
  EXPECT_EQ(owner.size(), 2u);
  EXPECT_EQ(owner["x"].keys, (std::vector<Key>{{4, 2, KeyEase::EaseInOut}}));
}

TEST(Keyframes, EaseReadAlone) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"("ease_out")", "ok"},
      {R"({"linear":null})", "ok"},
      {R"("Linear")",
       "unknown variant `Linear`, expected one of `linear`, `ease_in`, `ease_out`, "
       "`ease_in_out`, `hold`"},
      {"3", "invalid type: integer `3`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {R"(["hold"])", "invalid type: sequence, expected string or map"},
      {R"({"hold":null,"linear":null})", "invalid value: map, expected map with a single key"},
  };
  for (const auto& c : cases) EXPECT_EQ(recs::err<KeyEase>(c.text), c.want) << c.text;
}

TEST(Keyframes, WrittenForms) {
  const Track t{{{1200, 0.5, KeyEase::EaseInOut}, {0, 1, KeyEase::Hold}}};
  EXPECT_EQ(recs::tree_text(t), R"({"keys":[{"at":1200,"ease":"ease_in_out","value":0.5},)"
                                R"({"at":0,"ease":"hold","value":1.0}]})");
  EXPECT_EQ(recs::compact(t), R"({"keys":[{"at":1200,"value":0.5,"ease":"ease_in_out"},)"
                              R"({"at":0,"value":1.0,"ease":"hold"}]})");
  // What the layers document stores: an owner's tracks by property name.
  const std::map<std::string, Track> owner{{"x", t}, {"opacity", {}}};
  auto text = json::to_json(owner);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, recs::read_file(recs::golden("keyframes.json")));
  EXPECT_EQ((json::parse_json_bytes<std::map<std::string, Track>>(*text)), owner);
}

TEST(Keyframes, Easings) {
  struct Case {
    KeyEase ease;
    double f;
    double want;
  } cases[] = {
      {KeyEase::Linear, 0.25, 0.25},
      {KeyEase::EaseInOut, 0.5, 0.5},
      {KeyEase::EaseIn, 0.5, 0.315356},
      {KeyEase::EaseOut, 0.5, 0.684644},
      {KeyEase::EaseInOut, 0.25, 0.129162},
      {KeyEase::Hold, 0.999, 0.0},
      {KeyEase::Hold, 1.0, 1.0},
      {KeyEase::EaseIn, 0.0, 0.0},
      {KeyEase::EaseOut, 1.0, 1.0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(eased(c.ease, c.f), c.want, 1e-6) << static_cast<int>(c.ease) << " " << c.f;
}

TEST(Keyframes, ValuesOverTime) {
  const Track t{{{0, 0, KeyEase::Linear}, {10, 10, KeyEase::Hold}, {20, 0, KeyEase::EaseInOut}}};
  struct Case {
    std::int64_t at;
    double want;
  } cases[] = {{-5, 0}, {0, 0}, {4, 4}, {10, 10}, {19, 10}, {15, 10}, {20, 0}, {99, 0}};
  for (const auto& c : cases) EXPECT_EQ(value_at(t, c.at), c.want) << c.at;
  EXPECT_EQ(value_at(Track{}, 3), std::nullopt);
  EXPECT_EQ(value_at(Track{{{7, 2, KeyEase::Linear}}}, -100), 2.0);

  // Two keys that share one time, as the readers keep them: the later key's
  // value holds at that time and leads on from it, never a division by zero.
  const Track same{{{0, 0, KeyEase::Linear},
                    {10, 1, KeyEase::Linear},
                    {10, 5, KeyEase::Linear},
                    {20, 15, KeyEase::Linear}}};
  EXPECT_EQ(value_at(same, 10), 5.0);
  EXPECT_EQ(value_at(same, 15), 10.0);
  EXPECT_EQ(value_at(same, 5), 0.5);
  const Track pair{{{10, 1, KeyEase::Linear}, {10, 5, KeyEase::Linear}}};
  EXPECT_EQ(value_at(pair, 10), 5.0);
  const Track first{
      {{10, 1, KeyEase::Linear}, {10, 5, KeyEase::Linear}, {20, 15, KeyEase::Linear}}};
  EXPECT_EQ(value_at(first, 10), 5.0);
  EXPECT_EQ(value_at(first, 9), 1.0);
}

TEST(Keyframes, NormalizedTracksAndLookup) {
  const Track t = normalized({{20, 1, KeyEase::Linear},
                              {10, 2, KeyEase::Linear},
                              {20, 3, KeyEase::Hold},
                              {0, 4, KeyEase::EaseIn}});
  EXPECT_EQ(t.keys,
            (std::vector<Key>{
                {0, 4, KeyEase::EaseIn}, {10, 2, KeyEase::Linear}, {20, 3, KeyEase::Hold}}));
  struct Case {
    std::int64_t at;
    Lookup want;
  } cases[] = {
      {-1, {false, 0}}, {0, {true, 0}}, {5, {false, 1}}, {20, {true, 2}}, {21, {false, 3}}};
  for (const auto& c : cases) EXPECT_EQ(find_key(t, c.at), c.want) << c.at;
}

}  // namespace keyframes_test
