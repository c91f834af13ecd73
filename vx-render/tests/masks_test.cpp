// The mask record from text and from parsed values, and the check that
// brings a stored mask into the ranges it is drawn with.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_core/json.hpp"
#include "vx_render/masks_json.hpp"

namespace masks_test {

using vx_render::masks::Mask;
using vx_render::masks::Shape;
namespace json = vx_core::json;

TEST(MaskJson, ReadsObjectAndArrayForms) {
  const Mask centred{Shape::Circle, 0.5, 0.5, 0.6, 0.6, 0, 0, 0, false};
  struct Case {
    const char* text;
    Mask want;
  } cases[] = {
      {R"({"shape":"circle"})", centred},
      {R"({"shape":{"circle":null}})", centred},
      {R"(["star"])", {Shape::Star, 0.5, 0.5, 0.6, 0.6, 0, 0, 0, false}},
      {R"({"shape":"rectangle","x":1,"corner":2})",
       {Shape::Rectangle, 1, 0.5, 0.6, 0.6, 0, 0, 2, false}},
      {R"({"invert":true,"w":10,"rotation_deg":-90,"shape":"heart"})",
       {Shape::Heart, 0.5, 0.5, 10, 0.6, -90, 0, 0, true}},
      {R"(["linear",0.1,0.2,0.3,0.4,5,0.25,0.5,true])",
       {Shape::Linear, 0.1, 0.2, 0.3, 0.4, 5, 0.25, 0.5, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::parse_json_bytes<Mask>(c.text), c.want) << c.text;
    EXPECT_EQ(recs::ok<Mask>(c.text), c.want) << c.text;
  }
  // Where an item or an edit holds a mask, null means none.
  EXPECT_EQ(recs::ok<std::optional<Mask>>("null"), std::nullopt);
  EXPECT_EQ(recs::ok<std::optional<Mask>>(R"(["star"])")->shape, Shape::Star);
}

TEST(MaskJson, RefusesWithTheReadersTexts) {
  const std::string keys =
      "expected one of `shape`, `x`, `y`, `w`, `h`, `rotation_deg`, `feather`, `corner`, "
      "`invert`";
  const std::string shapes =
      "expected one of `linear`, `mirror`, `circle`, `rectangle`, `heart`, `star`";
  struct Case {
    std::string text;
    std::string from_text;
    std::string from_value;
  } cases[] = {
      {R"({"x":0.2})", "missing field `shape` at line 1 column 9", "missing field `shape`"},
      {R"({"shape":"circle","opacity":1})",
       "unknown field `opacity`, " + keys + " at line 1 column 27",
       "unknown field `opacity`, " + keys},
      {R"({"shape":"oval"})", "unknown variant `oval`, " + shapes + " at line 1 column 15",
       "unknown variant `oval`, " + shapes},
      {R"({"shape":"Circle"})", "unknown variant `Circle`, " + shapes + " at line 1 column 17",
       "unknown variant `Circle`, " + shapes},
      {R"({"shape":"circle","invert":1})",
       "invalid type: integer `1`, expected a boolean at line 1 column 28",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"shape":"circle","x":null})", "invalid type: null, expected f64 at line 1 column 26",
       "invalid type: null, expected f64"},
      {R"({"shape":"circle","x":"1"})",
       "invalid type: string \"1\", expected f64 at line 1 column 25",
       "invalid type: string \"1\", expected f64"},
      // A value tree keeps the last of a repeated key: only text sees the repeat.
      {R"({"shape":"circle","shape":"star"})", "duplicate field `shape` at line 1 column 25", "ok"},
      {"[]", "invalid length 0, expected struct Mask with 9 elements at line 1 column 2",
       "invalid length 0, expected struct Mask with 9 elements"},
      {R"(["star",0,0,0,0,0,0,0,false,1])", "trailing characters at line 1 column 29",
       "invalid length 10, expected fewer elements in array"},
      {"3", "invalid type: integer `3`, expected struct Mask at line 1 column 1",
       "invalid type: integer `3`, expected struct Mask"},
  };
  for (const auto& c : cases) recs::expect_refused<Mask>(c.text, c.from_text, c.from_value);
}

TEST(MaskJson, WritesEveryKeyAndReadsItBack) {
  const Mask m{Shape::Mirror, 0.25, 1, 2, 0.5, 45, 0.1, 0, true};
  EXPECT_EQ(recs::compact(m),
            R"({"shape":"mirror","x":0.25,"y":1.0,"w":2.0,"h":0.5,"rotation_deg":45.0,)"
            R"("feather":0.1,"corner":0.0,"invert":true})");
  // The interface gets the mask as a value tree, its keys in byte order.
  EXPECT_EQ(recs::tree_text(m),
            R"({"corner":0.0,"feather":0.1,"h":0.5,"invert":true,"rotation_deg":45.0,)"
            R"("shape":"mirror","w":2.0,"x":0.25,"y":1.0})");
  EXPECT_EQ(json::parse_json_bytes<Mask>(recs::compact(m)), m);
  EXPECT_EQ(json::from_value<Mask>(*json::to_value(m)), m);
}

TEST(MaskCheck, BringsNumbersIntoRangeOrNamesTheFirstBadOne) {
  struct Case {
    Mask in;
    Mask want;
  } cases[] = {
      {{Shape::Circle, 0.5, 0.5, 0.6, 0.6, 0, 0, 0, false},
       {Shape::Circle, 0.5, 0.5, 0.6, 0.6, 0, 0, 0, false}},
      {{Shape::Rectangle, -3, 5, 0, 10, -90, -1, 2, true},
       {Shape::Rectangle, -1, 2, 0.01, 4, 270, 0, 1, true}},
      {{Shape::Star, 0, 0, 1, 1, 720, 0.5, 0.5, false},
       {Shape::Star, 0, 0, 1, 1, 0, 0.5, 0.5, false}},
      {{Shape::Star, 0, 0, 1, 1, 370, 0, 0, false}, {Shape::Star, 0, 0, 1, 1, 10, 0, 0, false}},
      {{Shape::Star, 0, 0, 1, 1, -1e-15, 0, 0, false}, {Shape::Star, 0, 0, 1, 1, 0, 0, 0, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(vx_render::masks::check(c.in), c.want);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  Mask bad{Shape::Circle, nan, 0.5, inf, 0.6, 0, 0, 0, false};
  EXPECT_EQ(vx_render::masks::check(bad).error(), "the mask's x isn't a number");
  bad.x = 0.5;
  EXPECT_EQ(vx_render::masks::check(bad).error(), "the mask's w isn't a number");
  bad.w = 0.5;
  bad.corner = -inf;
  EXPECT_EQ(vx_render::masks::check(bad).error(), "the mask's corner isn't a number");
}

}  // namespace masks_test
