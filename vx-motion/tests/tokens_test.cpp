// The colour token: only an array of four bytes reads.

#include <gtest/gtest.h>

#include <string>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_core/json.hpp"
#include "vx_motion/tokens_json.hpp"

namespace tokens_test {

using vx_motion::tokens::Rgba;
namespace json = vx_core::json;

TEST(RgbaJson, ReadsOnlyFourBytes) {
  const Rgba yellow{255, 225, 77, 255};
  EXPECT_EQ(json::parse_json_bytes<Rgba>("[255, 225, 77, 255]"), yellow);
  EXPECT_EQ(recs::ok<Rgba>("[255,225,77,255]"), yellow);
  EXPECT_EQ(recs::compact(yellow), "[255,225,77,255]");
  EXPECT_EQ(recs::tree_text(Rgba{0, 1, 2, 3}), "[0,1,2,3]");

  struct Case {
    const char* text;
    std::string from_text;
    std::string from_value;
  } cases[] = {
      {R"({"r":1,"g":2,"b":3,"a":4})",
       "invalid type: map, expected tuple struct Rgba at line 1 column 1",
       "invalid type: map, expected tuple struct Rgba"},
      {"[255,0,0]",
       "invalid length 3, expected tuple struct Rgba with 4 elements at line 1 column 9",
       "invalid length 3, expected tuple struct Rgba with 4 elements"},
      {"[255,0,0,255,0]", "trailing characters at line 1 column 14",
       "invalid length 5, expected fewer elements in array"},
      {"[256,0,0,255]", "invalid value: integer `256`, expected u8 at line 1 column 4",
       "invalid value: integer `256`, expected u8"},
      {"[-1,0,0,255]", "invalid value: integer `-1`, expected u8 at line 1 column 3",
       "invalid value: integer `-1`, expected u8"},
      {"[0.5,0,0,255]", "invalid type: floating point `0.5`, expected u8 at line 1 column 4",
       "invalid type: floating point `0.5`, expected u8"},
      {R"("#ffffff")",
       "invalid type: string \"#ffffff\", expected tuple struct Rgba at line 1 column 9",
       "invalid type: string \"#ffffff\", expected tuple struct Rgba"},
  };
  for (const auto& c : cases) recs::expect_refused<Rgba>(c.text, c.from_text, c.from_value);
}

}  // namespace tokens_test
