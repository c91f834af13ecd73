// Colour grades from every side: JSON text with positions, parsed values,
// the written object, and the clamping and identity test of their users.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_color/params_json.hpp"
#include "vx_core/json.hpp"

namespace params_test {

using vx_color::Params;
namespace json = vx_core::json;

Params with(double Params::*slider, double v) {
  Params p;
  p.*slider = v;
  return p;
}

// "ok", or the reading error of the text with its position.
std::string text_error(std::string_view text) {
  auto r = json::parse_json_bytes<Params>(text);
  return r ? "ok" : r.error().text();
}

TEST(ColorParams, ReadFromTextAndValues) {
  Params warm = with(&Params::exposure, 0.5);
  Params off;
  off.protect_skin = false;
  Params measured;
  measured.skin_hue = 25;
  Params v2;
  v2.color_math_version = 2;
  Params full{3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 270, false, 400, true};
  struct Case {
    std::string text;
    Params want;
  } cases[] = {
      {"{}", Params{}},
      {"[]", Params{}},
      {R"({"exposure":0.5})", warm},
      {R"({"exposure":1,"Exposure":9})", with(&Params::exposure, 1)},
      {"[1,0,0,0.5]", warm},
      {R"({"protectSkin":false})", off},
      {R"({"protect_skin":false,"skin_hue":25,"note":{"x":[1]}})", Params{}},
      {R"({"skinHue":null})", Params{}},
      {R"({"skinHue":25})", measured},
      {R"({"hue":270})", with(&Params::hue, 270)},
      {R"({"colorMathVersion":2})", v2},
      {"[3,1,2,3,4,5,6,7,8,9,10,270,false,400,true]", full},
  };
  for (const auto& c : cases) {
    auto text = json::parse_json_bytes<Params>(c.text);
    ASSERT_TRUE(text) << c.text << ": " << text.error().text();
    EXPECT_EQ(*text, c.want) << c.text;
    EXPECT_EQ(recs::ok<Params>(c.text), c.want) << c.text;
  }
}

TEST(ColorParams, RefusalTexts) {
  struct Case {
    std::string text;
    std::string from_text;   // with its position
    std::string from_value;  // a parsed value tree
  } cases[] = {
      {R"({"colorMathVersion":2.0})",
       "invalid type: floating point `2.0`, expected u32 at line 1 column 23",
       "invalid type: floating point `2.0`, expected u32"},
      {R"({"colorMathVersion":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 22",
       "invalid value: integer `-1`, expected u32"},
      {R"({"colorMathVersion":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 30",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"exposure":null})", "invalid type: null, expected f64 at line 1 column 16",
       "invalid type: null, expected f64"},
      {R"({"exposure":"1"})", "invalid type: string \"1\", expected f64 at line 1 column 15",
       "invalid type: string \"1\", expected f64"},
      {R"({"protectSkin":0})", "invalid type: integer `0`, expected a boolean at line 1 column 16",
       "invalid type: integer `0`, expected a boolean"},
      {R"({"skinHue":"25"})", "invalid type: string \"25\", expected f64 at line 1 column 15",
       "invalid type: string \"25\", expected f64"},
      {R"({"hue":1,"hue":2})", "duplicate field `hue` at line 1 column 14", "ok"},
      {"[1,0,0,0,0,0,0,0,0,0,0,0,true,null,false,0]", "trailing characters at line 1 column 42",
       "invalid length 16, expected fewer elements in array"},
      {"5", "invalid type: integer `5`, expected struct Params at line 1 column 1",
       "invalid type: integer `5`, expected struct Params"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_error(c.text), c.from_text) << c.text;
    EXPECT_EQ(recs::err<Params>(c.text), c.from_value) << c.text;
  }
}

TEST(ColorParams, RepeatedKeyOfAParsedValueKeepsTheLast) {
  EXPECT_EQ(recs::ok<Params>(R"({"exposure":1,"exposure":2})"), with(&Params::exposure, 2));
}

TEST(ColorParams, WrittenWithEveryKey) {
  const std::string neutral =
      R"({"colorMathVersion":1,"temperature":0.0,"tint":0.0,"exposure":0.0,"contrast":0.0,)"
      R"("highlights":0.0,"shadows":0.0,"whites":0.0,"blacks":0.0,"vibrance":0.0,)"
      R"("saturation":0.0,"hue":0.0,"protectSkin":true,"skinHue":null,"autoApplied":false})";
  EXPECT_EQ(recs::compact(Params{}), neutral);
  // Value trees hold their keys in byte order.
  EXPECT_EQ(recs::tree_text(Params{}),
            R"({"autoApplied":false,"blacks":0.0,"colorMathVersion":1,"contrast":0.0,)"
            R"("exposure":0.0,"highlights":0.0,"hue":0.0,"protectSkin":true,"saturation":0.0,)"
            R"("shadows":0.0,"skinHue":null,"temperature":0.0,"tint":0.0,"vibrance":0.0,)"
            R"("whites":0.0})");

  Params five = recs::ok<Params>(R"({"exposure":5,"skinHue":25})");
  EXPECT_EQ(five.exposure, 5.0);
  const std::string written = recs::compact(five);
  EXPECT_NE(written.find(R"("exposure":5.0,)"), std::string::npos) << written;
  EXPECT_NE(written.find(R"("skinHue":25.0,)"), std::string::npos) << written;
  EXPECT_EQ(json::parse_json_bytes<Params>(written).value(), five);
  EXPECT_EQ(json::from_value<Params>(*json::to_value(five)).value(), five);

  // Two grades that differ only in hue never share a text (the corner
  // layout's key is made from it).
  EXPECT_NE(recs::compact(with(&Params::hue, 1)), recs::compact(with(&Params::hue, 2)));

  // A float that is not finite is written as null: writing never fails.
  Params broken = with(&Params::tint, std::numeric_limits<double>::quiet_NaN());
  broken.skin_hue = std::numeric_limits<double>::infinity();
  const std::string nulls = recs::compact(broken);
  EXPECT_NE(nulls.find(R"("tint":null,)"), std::string::npos) << nulls;
  EXPECT_NE(nulls.find(R"("skinHue":null,)"), std::string::npos) << nulls;
}

TEST(ColorParams, ClampedAndIdentity) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Params given;
    Params want;
  } cases[] = {
      {with(&Params::exposure, 7), with(&Params::exposure, 5)},
      {with(&Params::exposure, -9), with(&Params::exposure, -5)},
      {with(&Params::hue, -200), with(&Params::hue, -180)},
      {with(&Params::temperature, 100.5), with(&Params::temperature, 100)},
      {with(&Params::saturation, -101), with(&Params::saturation, -100)},
      {with(&Params::whites, inf), Params{}},
      {with(&Params::contrast, nan), Params{}},
      {with(&Params::tint, 42), with(&Params::tint, 42)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.given.clamped(), c.want) << recs::compact(c.given);

  auto hue_of = [](double h) {
    Params p;
    p.skin_hue = h;
    return p.clamped().skin_hue;
  };
  EXPECT_EQ(hue_of(-30), 330.0);
  EXPECT_EQ(hue_of(725), 5.0);
  EXPECT_EQ(hue_of(400), 40.0);
  EXPECT_EQ(hue_of(360), 0.0);
  EXPECT_EQ(hue_of(-1e-20), 0.0);
  EXPECT_EQ(hue_of(nan), std::nullopt);
  EXPECT_EQ(hue_of(-inf), std::nullopt);

  Params kept{7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, std::nullopt, true};
  EXPECT_EQ(kept.clamped(), kept);
  EXPECT_TRUE(kept.is_identity());
  Params skin;
  skin.skin_hue = 30;
  EXPECT_TRUE(skin.is_identity());
  for (double Params::*slider :
       {&Params::temperature, &Params::tint, &Params::exposure, &Params::contrast,
        &Params::highlights, &Params::shadows, &Params::whites, &Params::blacks, &Params::vibrance,
        &Params::saturation, &Params::hue})
    EXPECT_FALSE(with(slider, 0.01).is_identity());
}

}  // namespace params_test
