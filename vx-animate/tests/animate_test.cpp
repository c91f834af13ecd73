// Animation slots: read from stored text, from value trees and from an edit
// operation's content; written with only the settings that are set; and the
// settings a preset runs with.

#include <gtest/gtest.h>

#include <string>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_animate/animate_json.hpp"

namespace animate_test {

using namespace vx_animate;
namespace json = vx_core::json;
namespace rec = vx_core::record;

Slot named(std::string preset) {
  Slot s;
  s.preset = std::move(preset);
  return s;
}

template <class T>
std::string text_err(std::string_view text) {
  auto r = json::parse_json_bytes<T>(text);
  return r ? "ok" : r.error().text();
}

// As the edit operations read their content.
template <class T>
std::string op_err(std::string_view text) {
  auto r =
      json::from_value<T>(recs::tree(text), rec::ValueReadRules{rec::ValueReadRules{}.content});
  return r ? "ok" : r.error().message;
}

TEST(Animate, SlotsRead) {
  const std::string dirs =
      "expected one of `left`, `right`, `up`, `down`, `up_left`, `up_right`, `down_left`, "
      "`down_right`, `centre`";
  const std::string pivots =
      "expected one of `centre`, `top`, `bottom`, `top_left`, `top_right`, `bottom_left`, "
      "`bottom_right`";
  struct Case {
    std::string text;
    std::string tree;   // a parsed value (a layer item, a command argument)
    std::string op;     // inside an edit operation
    std::string bytes;  // stored text
  } cases[] = {
      {"{}", "ok", "ok", "ok"},
      {"[]", "ok", "ok", "ok"},
      {R"(["pop"])", "ok", "ok", "ok"},
      {R"({"preset":"pop","speed":[1,{"x":2}]})", "ok", "ok", "ok"},
      {R"({"dur":null,"spin":null,"dir":null})", "ok", "ok", "ok"},
      {R"({"preset":null})", "invalid type: null, expected a string",
       "invalid type: null, expected a string",
       "invalid type: null, expected a string at line 1 column 14"},
      {R"({"dur":[500]})", "invalid length 1, expected an array of length 2",
       "invalid length 1, expected an array of length 2",
       "invalid length 1, expected an array of length 2 at line 1 column 12"},
      {R"({"dur":[]})", "invalid length 0, expected an array of length 2",
       "invalid length 0, expected an array of length 2",
       "invalid length 0, expected an array of length 2 at line 1 column 9"},
      {R"({"dur":[1,2,3]})", "invalid length 3, expected fewer elements in array",
       "invalid length 3, expected 2 elements in sequence",
       "trailing characters at line 1 column 13"},
      {R"({"dur":1.5})", "invalid type: floating point `1.5`, expected an array of length 2",
       "invalid type: floating point `1.5`, expected an array of length 2",
       "invalid type: floating point `1.5`, expected an array of length 2 at line 1 column 10"},
      {R"({"dur":[0.5,1]})", "invalid type: floating point `0.5`, expected i64",
       "invalid type: floating point `0.5`, expected i64",
       "invalid type: floating point `0.5`, expected i64 at line 1 column 11"},
      {R"({"dur":[9223372036854775808,1]})",
       "invalid value: integer `9223372036854775808`, expected i64",
       "invalid value: integer `9223372036854775808`, expected i64",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 27"},
      {R"({"dir":"center"})", "unknown variant `center`, " + dirs,
       "unknown variant `center`, " + dirs,
       "unknown variant `center`, " + dirs + " at line 1 column 15"},
      {R"({"pivot":"left"})", "unknown variant `left`, " + pivots,
       "unknown variant `left`, " + pivots,
       "unknown variant `left`, " + pivots + " at line 1 column 15"},
      {R"({"spin":"CW"})", "unknown variant `CW`, expected `cw` or `ccw`",
       "unknown variant `CW`, expected `cw` or `ccw`",
       "unknown variant `CW`, expected `cw` or `ccw` at line 1 column 12"},
      {R"({"dir":{"up":null}})", "ok", "ok", "ok"},
      {R"({"dir":{"up":{}}})", "invalid type: map, expected unit", "ok",
       "invalid type: map, expected unit at line 1 column 14"},
      {R"({"dir":{"up":null,"down":null}})", "invalid value: map, expected map with a single key",
       "invalid value: map, expected map with a single key", "expected value at line 1 column 18"},
      {R"({"dir":3})", "invalid type: integer `3`, expected string or map",
       "invalid type: integer `3`, expected string or map", "expected value at line 1 column 8"},
      {R"({"bands":4294967295,"seed":0})", "ok", "ok", "ok"},
      {R"({"bands":4294967296})", "invalid value: integer `4294967296`, expected u32",
       "invalid value: integer `4294967296`, expected u32",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 19"},
      {R"({"bands":-1})", "invalid value: integer `-1`, expected u32",
       "invalid value: integer `-1`, expected u32",
       "invalid value: integer `-1`, expected u32 at line 1 column 11"},
      {R"({"seed":2.5})", "invalid type: floating point `2.5`, expected u32",
       "invalid type: floating point `2.5`, expected u32",
       "invalid type: floating point `2.5`, expected u32 at line 1 column 11"},
      {R"({"preset":"a","preset":"b"})", "ok", "ok",
       "duplicate field `preset` at line 1 column 22"},
      {R"(["p",null,null,null,null,null,null,null,null,null,null,null,null,null])",
       "invalid length 14, expected fewer elements in array",
       "invalid length 14, expected 13 elements in sequence",
       "trailing characters at line 1 column 66"},
      {"7", "invalid type: integer `7`, expected struct Slot",
       "invalid type: integer `7`, expected struct Slot",
       "invalid type: integer `7`, expected struct Slot at line 1 column 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(recs::err<Slot>(c.text), c.tree) << c.text;
    EXPECT_EQ(op_err<Slot>(c.text), c.op) << c.text;
    EXPECT_EQ(text_err<Slot>(c.text), c.bytes) << c.text;
  }
  EXPECT_EQ(recs::ok<Slot>("{}"), Slot{});
  EXPECT_EQ(recs::ok<Slot>("[]"), Slot{});
  EXPECT_EQ(recs::ok<Slot>(R"(["pop"])"), named("pop"));
  EXPECT_EQ(recs::ok<Slot>(R"({"preset":"a","preset":"b"})").preset, "b");
  EXPECT_EQ(recs::ok<Slot>(R"({"dir":{"up":null}})").dir, Dir::Up);
  EXPECT_EQ(recs::ok<Slot>(R"({"soft":1})").soft, 1.0);
  EXPECT_EQ(recs::ok<Slot>(R"({"dur":[3,2]})").dur, (std::array<std::int64_t, 2>{3, 2}));
}

TEST(Animate, AnimationsRead) {
  struct Case {
    std::string text;
    std::string tree;
    std::string bytes;
  } cases[] = {
      {"{}", "ok", "ok"},
      {R"({"in":{"preset":"rise"},"loop":null,"x":1})", "ok", "ok"},
      {R"([null,{}])", "ok", "ok"},
      {R"([null,null,null,null,null])", "invalid length 5, expected fewer elements in array",
       "trailing characters at line 1 column 22"},
      {R"({"out":{"dur":[1]}})", "invalid length 1, expected an array of length 2",
       "invalid length 1, expected an array of length 2 at line 1 column 17"},
      {R"({"in":{},"in":{}})", "ok", "duplicate field `in` at line 1 column 13"},
      {R"("in")", "invalid type: string \"in\", expected struct Animation",
       "invalid type: string \"in\", expected struct Animation at line 1 column 4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(recs::err<Animation>(c.text), c.tree) << c.text;
    EXPECT_EQ(text_err<Animation>(c.text), c.bytes) << c.text;
  }
  EXPECT_EQ(op_err<Animation>("[null,null,null,null,null]"),
            "invalid length 5, expected 4 elements in sequence");
  EXPECT_EQ(recs::ok<Animation>(R"({"in":{"preset":"rise"},"loop":null})"),
            (Animation{named("rise"), {}, {}, {}}));
  EXPECT_EQ(recs::ok<Animation>(R"([null,{}])"), (Animation{{}, Slot{}, {}, {}}));
}

TEST(Animate, WrittenForms) {
  EXPECT_EQ(recs::compact(Animation{}), "{}");
  EXPECT_EQ(recs::tree_text(Animation{}), "{}");
  EXPECT_EQ(recs::compact(Slot{}), R"({"preset":""})");
  EXPECT_EQ(recs::compact(Animation{named("pop"), {}, {}, {}}), R"({"in":{"preset":"pop"}})");
  // Only an unset setting is left out: zero is written.
  EXPECT_EQ(recs::compact([] {
              Slot s = named("blinds");
              s.bands = 0;
              return s;
            }()),
            R"({"preset":"blinds","bands":0})");

  Slot full{"swing",
            std::array<std::int64_t, 2>{3, 2},
            Dir::UpLeft,
            Strength::Punchy,
            EaseChoice::Bouncy,
            Axis::Y,
            Spin::Ccw,
            Pivot::BottomRight,
            Shape::Box,
            Distance::Short,
            0.05,
            12u,
            7u};
  // Value trees list their keys in byte order.
  EXPECT_EQ(recs::tree_text(full),
            R"({"axis":"y","bands":12,"dir":"up_left","distance":"short","dur":[3,2],)"
            R"("easing":"bouncy","pivot":"bottom_right","preset":"swing","seed":7,)"
            R"("shape":"box","soft":0.05,"spin":"ccw","strength":"punchy"})");
  Slot rise = named("rise");
  rise.dur = std::array<std::int64_t, 2>{1, 2};
  const Animation a{rise, {}, full, {}};
  auto text = json::to_json(a);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, recs::read_file(recs::golden("animation.json")));
  EXPECT_EQ(json::parse_json_bytes<Animation>(*text), a);
  auto tree = json::to_value(a);
  ASSERT_TRUE(tree);
  EXPECT_EQ(json::from_value<Animation>(*tree), a);
}

TEST(Animate, SlotsOfAnAnimation) {
  Animation a;
  set_slot(a, Kind::In, named("rise"));
  set_slot(a, Kind::Loop, named("pulse"));
  EXPECT_EQ(slot_of(a, Kind::Loop), named("pulse"));
  set_slot(a, Kind::Combo, named("swing"));
  EXPECT_EQ(a, (Animation{{}, {}, {}, named("swing")}));
  set_slot(a, Kind::Out, named("fade_out"));
  EXPECT_EQ(a, (Animation{{}, named("fade_out"), {}, {}}));
  // Clearing one slot leaves the others.
  set_slot(a, Kind::Combo, std::nullopt);
  set_slot(a, Kind::In, std::nullopt);
  EXPECT_EQ(a, (Animation{{}, named("fade_out"), {}, {}}));
}

TEST(Animate, PresetSettingsWhenUnset) {
  struct Case {
    std::string slot;
    std::optional<double> dur;
    double soft;
    std::uint32_t bands;
    std::uint32_t seed;
  } cases[] = {
      {"{}", std::nullopt, 0, 8, 1},
      {R"({"dur":[3,2],"soft":0.05,"bands":5,"seed":0})", 1.5, 0.05, 5, 0},
      {R"({"dur":[3,1],"soft":-1,"bands":1})", 3.0, 0, 2, 1},
      {R"({"dur":[3,0],"soft":0.5,"bands":41})", 3.0, 0.1, 40, 1},
      {R"({"dur":[1,-4]})", 1.0, 0, 8, 1},
  };
  for (const auto& c : cases) {
    const Slot s = recs::ok<Slot>(c.slot);
    EXPECT_EQ(dur_seconds(s), c.dur) << c.slot;
    EXPECT_EQ(soft_or_default(s), c.soft) << c.slot;
    EXPECT_EQ(bands_or_default(s), c.bands) << c.slot;
    EXPECT_EQ(seed_or_default(s), c.seed) << c.slot;
  }
}

}  // namespace animate_test
