// The render's transition record: its kinds by name, the default colour and
// the compact list the edited preview keeps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_core/json.hpp"
#include "vx_core/profile/json.hpp"
#include "vx_render/transitions_json.hpp"

namespace transitions_test {

using vx_render::transitions::Kind;
using vx_render::transitions::Transition;
namespace json = vx_core::json;

TEST(TransitionJson, ReadsObjectAndArrayForms) {
  struct Case {
    const char* text;
    Transition want;
  } cases[] = {
      {R"({"join":2,"kind":"zoom_in","frames_a":0,"frames_b":6})",
       {2, Kind::ZoomIn, 0, 6, {30, 63, 140}}},
      {R"({"join":0,"kind":"zoom","frames_a":1,"frames_b":1,"color":[0,0,0],"note":{"a":[1]}})",
       {0, Kind::Zoom, 1, 1, {0, 0, 0}}},
      {R"({"join":1,"kind":{"ink":null},"frames_a":3,"frames_b":4})",
       {1, Kind::Ink, 3, 4, {30, 63, 140}}},
      {R"([5,"zoom_out",2,3])", {5, Kind::ZoomOut, 2, 3, {30, 63, 140}}},
      {R"([5,"shake",2,3,[255,255,255]])", {5, Kind::Shake, 2, 3, {255, 255, 255}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::parse_json_bytes<Transition>(c.text), c.want) << c.text;
    EXPECT_EQ(recs::ok<Transition>(c.text), c.want) << c.text;
  }
}

TEST(TransitionJson, RefusesWithTheReadersTexts) {
  const std::string kinds =
      "expected one of `whip`, `zoom`, `flash`, `glitch`, `blur`, `circle`, `blob`, `tiles`, "
      "`torn`, `leak`, `push`, `slide`, `zoom_in`, `zoom_out`, `spin`, `dissolve`, `dip`, "
      "`split`, `iris`, `clock`, `ink`, `pixelate`, `page`, `wipe`, `shake`";
  struct Case {
    std::string text;
    std::string from_text;
    std::string from_value;
  } cases[] = {
      {R"({"kind":"flash"})", "missing field `join` at line 1 column 16", "missing field `join`"},
      {R"({"join":1,"frames_a":1})", "missing field `kind` at line 1 column 23",
       "missing field `kind`"},
      {R"({"join":1,"kind":"fade","frames_a":1,"frames_b":1})",
       "unknown variant `fade`, " + kinds + " at line 1 column 23",
       "unknown variant `fade`, " + kinds},
      {R"({"join":1,"kind":"Zoom","frames_a":1,"frames_b":1})",
       "unknown variant `Zoom`, " + kinds + " at line 1 column 23",
       "unknown variant `Zoom`, " + kinds},
      {R"({"join":1,"kind":7,"frames_a":1,"frames_b":1})", "expected value at line 1 column 18",
       "invalid type: integer `7`, expected string or map"},
      {R"({"join":1,"kind":"dip","frames_a":1,"frames_b":1,"color":[255,0]})",
       "invalid length 2, expected an array of length 3 at line 1 column 64",
       "invalid length 2, expected an array of length 3"},
      {R"({"join":1,"kind":"dip","frames_a":1,"frames_b":1,"color":[1,2,3,4]})",
       "trailing characters at line 1 column 65",
       "invalid length 4, expected fewer elements in array"},
      {R"({"join":1,"kind":"dip","frames_a":1,"frames_b":1,"color":[256,0,0]})",
       "invalid value: integer `256`, expected u8 at line 1 column 61",
       "invalid value: integer `256`, expected u8"},
      {R"({"join":1,"kind":"dip","frames_a":1,"frames_b":1,"color":"#ffffff"})",
       "invalid type: string \"#ffffff\", expected an array of length 3 at line 1 column 66",
       "invalid type: string \"#ffffff\", expected an array of length 3"},
      {R"({"join":1,"kind":"dip","frames_a":-1,"frames_b":1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 36",
       "invalid value: integer `-1`, expected u32"},
      {R"([1,"dip",2])",
       "invalid length 3, expected struct Transition with 5 elements at line 1 column 11",
       "invalid length 3, expected struct Transition with 5 elements"},
  };
  for (const auto& c : cases) recs::expect_refused<Transition>(c.text, c.from_text, c.from_value);
}

TEST(TransitionJson, PreviewListIsWrittenCompactly) {
  const std::vector<Transition> list{{0, Kind::Whip, 4, 4, {30, 63, 140}},
                                     {3, Kind::Dip, 0, 12, {0, 0, 0}}};
  const auto text = json::to_json(list, json::Layout::Compact);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"([{"join":0,"kind":"whip","frames_a":4,"frames_b":4,"color":[30,63,140]},)"
                   R"({"join":3,"kind":"dip","frames_a":0,"frames_b":12,"color":[0,0,0]}])");
  EXPECT_EQ(json::parse_json_bytes<std::vector<Transition>>(*text), list);
}

TEST(TransitionJson, CrossfadeKeyTextIsStable) {
  // The edited preview's key holds the audio crossfade parameters; a whole
  // correction factor keeps its decimal point so the key never changes form.
  vx_core::profile::AudioParams audio{30, 5, 1.0, 3};
  EXPECT_EQ(*json::to_json(audio, json::Layout::Compact),
            R"({"xfade_ms":30,"xfade_min_ms":5,"linear_corr":1.0,"edge_fade_ms":3})");
}

}  // namespace transitions_test
