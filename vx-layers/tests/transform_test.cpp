// The placement record from every side, and the check before it is stored.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "record_support.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/transform_json.hpp"
#include "vx_layers/transform_warnings.hpp"

namespace transform_test {

using vx_jobs::transform::Place;
using vx_jobs::transform::Target;
namespace json = vx_core::json;

TEST(PlaceJson, ReadsObjectAndArrayForms) {
  struct Case {
    const char* text;
    Place want;
  } cases[] = {
      {R"({"x":0.5,"y":0.5})", {0.5, 0.5, 1.0, std::nullopt, std::nullopt, 0.0}},
      {R"({"x":10,"y":20,"w":null})", {10, 20, 1.0, std::nullopt, std::nullopt, 0.0}},
      {R"({"rotation_deg":-90,"h":0.3,"w":0.2,"scale":2,"y":1,"x":0})", {0, 1, 2, 0.2, 0.3, -90}},
      {"[0.1,0.2]", {0.1, 0.2, 1.0, std::nullopt, std::nullopt, 0.0}},
      {"[0.1,0.2,3,null,0.4,45]", {0.1, 0.2, 3, std::nullopt, 0.4, 45}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::parse_json_bytes<Place>(c.text), c.want) << c.text;
    EXPECT_EQ(recs::ok<Place>(c.text), c.want) << c.text;
  }

  const std::string keys = "expected one of `x`, `y`, `scale`, `w`, `h`, `rotation_deg`";
  struct Bad {
    const char* text;
    std::string from_text;
    std::string from_value;
  } bad[] = {
      {R"({"x":10})", "missing field `y` at line 1 column 8", "missing field `y`"},
      {R"({"y":1})", "missing field `x` at line 1 column 7", "missing field `x`"},
      {R"({"x":1,"y":2,"opacity":1})", "unknown field `opacity`, " + keys + " at line 1 column 22",
       "unknown field `opacity`, " + keys},
      {R"({"x":1,"x":2,"y":2})", "duplicate field `x` at line 1 column 10", "ok"},
      {R"({"x":1,"y":2,"scale":null})", "invalid type: null, expected f64 at line 1 column 25",
       "invalid type: null, expected f64"},
      {"[1]", "invalid length 1, expected struct Place with 6 elements at line 1 column 3",
       "invalid length 1, expected struct Place with 6 elements"},
  };
  for (const auto& c : bad) recs::expect_refused<Place>(c.text, c.from_text, c.from_value);
}

TEST(PlaceJson, WritesTheBoxOnlyWhenSet) {
  // Compact text is hashed into a look layer's cache key: its bytes matter.
  const Place plain{0.5, 0.5, 1.0, std::nullopt, std::nullopt, 0.0};
  EXPECT_EQ(recs::compact(plain), R"({"x":0.5,"y":0.5,"scale":1.0,"rotation_deg":0.0})");
  const Place boxed{0.25, 1, 2, 0.5, 0.75, 270};
  EXPECT_EQ(recs::compact(boxed),
            R"({"x":0.25,"y":1.0,"scale":2.0,"w":0.5,"h":0.75,"rotation_deg":270.0})");
  EXPECT_EQ(*json::to_json(boxed),
            "{\n  \"x\": 0.25,\n  \"y\": 1.0,\n  \"scale\": 2.0,\n  \"w\": 0.5,\n  \"h\": 0.75,\n"
            "  \"rotation_deg\": 270.0\n}");
  for (const Place& p : {plain, boxed}) {
    EXPECT_EQ(json::parse_json_bytes<Place>(recs::compact(p)), p);
    EXPECT_EQ(json::from_value<Place>(*json::to_value(p)), p);
  }
}

TEST(PlaceCheck, BringsPlacesIntoRangeOrRefusesThem) {
  const auto none = std::nullopt;
  struct Case {
    Place in;
    Target target;
    Place want;
  } cases[] = {
      {{0.5, 0.5, 1, none, none, -90}, Target::element, {0.5, 0.5, 1, none, none, 270}},
      {{0.5, 0.5, 1, none, none, 720}, Target::element, {0.5, 0.5, 1, none, none, 0}},
      {{-5, 9, 9, 0.001, 3, 359}, Target::element, {-1, 2, 5, 0.01, 2, 359}},
      {{0, 0, 0.01, 1, 1, 0}, Target::element, {0, 0, 0.05, 1, 1, 0}},
      {{0, 0, 1, 1, 1, 0}, Target::main_clip, {0, 0, 1, none, none, 0}},
      // The main clip's box is dropped before it could refuse the place.
      {{0, 0, 1, -1, 0, 0}, Target::main_clip, {0, 0, 1, none, none, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(vx_jobs::transform::check(c.in, c.target), c.want);

  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Place& refused :
       {Place{0, 0, 0, none, none, 0}, Place{0, 0, -1, none, none, 0}, Place{0, 0, 1, 0.0, none, 0},
        Place{0, 0, 1, none, -0.5, 0}, Place{nan, 0, 1, none, none, 0},
        Place{0, 0, 1, none, none, inf}, Place{0, 0, 1, inf, none, 0}})
    EXPECT_EQ(vx_jobs::transform::check(refused).error(), "not a place on the frame");
}

TEST(PlacementWarnings, FrameFacesAndCaptions) {
  using namespace vx_jobs::transform;
  using W = Warning;
  const std::vector<Edges> faces = {{400, 300, 600, 500}, {700, 300, 900, 500}};
  const Edges captions{100, 1500, 980, 1700};
  struct Case {
    const char* what;
    FramePlace place;
    std::vector<Edges> faces;
    std::optional<Edges> captions;
    std::vector<W> want;
  } cases[] = {
      {"fills the frame", {540, 960, 1080, 1920, 0}, {}, std::nullopt, {}},
      {"turned by 10 degrees", {540, 960, 1080, 1920, 10}, {}, std::nullopt, {W::off_frame}},
      {"0.4 px past the right edge", {540.4, 960, 1080, 1920, 0}, {}, std::nullopt, {}},
      {"0.6 px past the right edge", {540.6, 960, 1080, 1920, 0}, {}, std::nullopt, {W::off_frame}},
      {"0.6 px past the left edge", {539.4, 960, 1080, 1920, 0}, {}, std::nullopt, {W::off_frame}},
      {"touches a face", {300, 400, 200, 200, 0}, faces, captions, {}},
      {"over two faces and the captions",
       {650, 1000, 400, 1200, 0},
       faces,
       captions,
       {W::face, W::captions}},
      {"off the frame, over the captions",
       {1000, 1600, 400, 100, 0},
       {},
       captions,
       {W::off_frame, W::captions}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(warnings(c.place, c.faces, c.captions, 1080, 1920), c.want) << c.what;
  EXPECT_EQ(warning_name(W::off_frame), "off_frame");
  EXPECT_EQ(warning_name(W::face), "face");
  EXPECT_EQ(warning_name(W::captions), "captions");
}

}  // namespace transform_test
