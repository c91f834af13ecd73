// Reading described records from TOML: tables in all their spellings, the
// positional form, TOML's enumeration forms and messages, positions.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "vx_core/json.hpp"
#include "vx_core/record_toml.hpp"

namespace record_toml_test {

using namespace vx_core;

namespace tomlcase {

enum class Mode { Remove, Attenuate, Keep };
struct Vad {
  float on = 0;
  float off = 0;
  std::uint32_t dilate_frames = 0;
  friend bool operator==(const Vad&, const Vad&) = default;
};
struct Breath {
  Mode mode = Mode::Remove;
  std::int32_t attenuate_db = 0;
  std::array<double, 2> band{};
  bool conservative = false;  // may be omitted
  friend bool operator==(const Breath&, const Breath&) = default;
};
struct Profile {
  Vad vad;
  Breath breath;
  friend bool operator==(const Profile&, const Profile&) = default;
};

using namespace vx_core::record;
const Kind& describe(Of<Mode>) {
  static const Kind k = enumeration<Mode>(
      "BreathMode",
      {{"remove", Mode::Remove}, {"attenuate", Mode::Attenuate}, {"keep", Mode::Keep}});
  return k;
}
const Kind& describe(Of<Vad>) {
  static const Kind k = record<Vad>("VadParams", unknown::reject,
                                    {required("on", &Vad::on), required("off", &Vad::off),
                                     required("dilate_frames", &Vad::dilate_frames)});
  return k;
}
const Kind& describe(Of<Breath>) {
  static const Kind k = record<Breath>(
      "BreathParams", unknown::reject,
      {required("mode", &Breath::mode), required("attenuate_db", &Breath::attenuate_db),
       required("band", &Breath::band), defaulted("conservative", &Breath::conservative)});
  return k;
}
const Kind& describe(Of<Profile>) {
  static const Kind k =
      record<Profile>("Profile", unknown::reject,
                      {required("vad", &Profile::vad), required("breath", &Profile::breath)});
  return k;
}

}  // namespace tomlcase

using tomlcase::Profile;

const char* kBreath = "[breath]\nmode = \"keep\"\nattenuate_db = -12\nband = [100, 8000.5]\n";

std::string with_vad(std::string_view vad) {
  return std::string(vad) + "\n" + kBreath;
}

std::string err(std::string_view doc) {
  auto r = record::from_toml<Profile>(doc);
  if (r) return "ok";
  return r.error().message + (r.error().has_position() ? " @" + std::to_string(r.error().line) +
                                                             ":" + std::to_string(r.error().column)
                                                       : "");
}

TEST(RecordToml, TablesInEverySpellingReadTheSame) {
  Profile want{{0.5f, 0.35f, 1}, {tomlcase::Mode::Keep, -12, {100, 8000.5}, false}};
  for (const char* vad : {"[vad]\non = 0.5\noff = 0.35\ndilate_frames = 1",
                          "vad = { dilate_frames = 1, on = 0.5, off = 0.35 }",
                          "vad.on = 0.5\nvad.off = 0.35\nvad.dilate_frames = 1",
                          "vad = [0.5, 0.35, 1]", "vad = [0.5, 0.35, 1, 99]"}) {
    auto r = record::from_toml<Profile>(with_vad(vad));
    ASSERT_TRUE(r) << vad << ": " << r.error().message;
    EXPECT_EQ(*r, want) << vad;
  }
  auto r = record::from_toml<Profile>(
      std::string(kBreath).append("[vad]\non = 1\noff = 0\ndilate_frames = 0\n"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->vad.on, 1.0f);  // an integer reads into a float
  // Single floats keep their shortest single digits when written.
  EXPECT_EQ(*json::to_json(r->vad, json::Layout::Compact),
            R"({"on":1.0,"off":0.0,"dilate_frames":0})");
}

TEST(RecordToml, DataErrorsAndTheirPositions) {
  const char* vad = "[vad]\non = 0.5\noff = 0.35\ndilate_frames = 1";
  struct Case {
    std::string doc;
    std::string want;
  } cases[] = {
      {"", "missing field `vad`"},
      {"[vad]\non = 0.5\noff = 0.35\ndilate_frames = 1\n", "missing field `breath`"},
      {with_vad(vad) + "[extra]\n", "unknown field `extra`, expected `vad` or `breath` @9:1"},
      {with_vad("[vad]\non = 0.5\noff = 0.35\ndilate_frames = 1\nfast = true"),
       "unknown field `fast`, expected one of `on`, `off`, `dilate_frames` @5:8"},
      {with_vad("vad = [0.5]"), "invalid length 1, expected struct VadParams with 3 elements @1:7"},
      {with_vad("vad = \"x\""), "invalid type: string \"x\", expected struct VadParams @1:7"},
      {with_vad("vad = 1"), "invalid type: integer `1`, expected struct VadParams @1:7"},
      {with_vad("[vad]\non = 0.5\noff = 0.35\ndilate_frames = -1"),
       "invalid value: integer `-1`, expected u32 @4:17"},
      {with_vad("[vad]\non = 0.5\noff = 0.35\ndilate_frames = 4294967296"),
       "invalid value: integer `4294967296`, expected u32 @4:17"},
      {with_vad("[vad]\non = 0.5\noff = 0.35\ndilate_frames = 1.5"),
       "invalid type: floating point `1.5`, expected u32 @4:17"},
      {with_vad("[vad]\non = \"0.5\"\noff = 0.35\ndilate_frames = 1"),
       "invalid type: string \"0.5\", expected f32 @2:6"},
      {with_vad("[vad]\non = 0.5\ndilate_frames = 1"), "missing field `off` @1:1"},
  };
  for (const auto& c : cases) EXPECT_EQ(err(c.doc), c.want) << c.doc;
}

TEST(RecordToml, ChoicesAndPairs) {
  const char* vad = "vad = [0.5, 0.35, 1]\n";
  auto breath = [&](std::string_view mode, std::string_view band = "[1, 2]") {
    return std::string(vad) + "[breath]\nmode = " + std::string(mode) +
           "\nattenuate_db = 0\nband = " + std::string(band) + "\n";
  };
  EXPECT_EQ(record::from_toml<Profile>(breath("{ keep = {} }"))->breath.mode, tomlcase::Mode::Keep);
  EXPECT_EQ(record::from_toml<Profile>(breath("{ attenuate = [] }"))->breath.mode,
            tomlcase::Mode::Attenuate);
  EXPECT_EQ(record::from_toml<Profile>(breath("\"keep\"", "[1, 2, 3]"))->breath.band,
            (std::array<double, 2>{1, 2}));
  struct Case {
    std::string doc;
    std::string want;
  } cases[] = {
      {breath("\"Remove\""),
       "unknown variant `Remove`, expected one of `remove`, `attenuate`, `keep` @3:8"},
      {breath("{}"), "wanted exactly 1 element, found 0 elements @3:8"},
      {breath("{ keep = {}, remove = {} }"), "wanted exactly 1 element, more than 1 element @3:8"},
      {breath("3"), "wanted string or table @3:8"},
      {breath("{ keep = 1 }"), "expected table, found integer @3:17"},
      {breath("{ keep = { a = 1 } }"), "expected empty table @3:17"},
      {breath("{ keep = [1] }"), "expected empty array @3:17"},
      {breath("{ loud = {} }"),
       "unknown variant `loud`, expected one of `remove`, `attenuate`, `keep` @3:17"},
      {breath("\"keep\"", "[1]"), "invalid length 1, expected an array of length 2 @5:8"},
  };
  for (const auto& c : cases) EXPECT_EQ(err(c.doc), c.want) << c.doc;
}

TEST(RecordToml, SyntaxErrorsComeFromTheParser) {
  auto r = record::from_toml<Profile>("[vad]\non = \n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().line, 2u);
  EXPECT_FALSE(r.error().message.empty());
  EXPECT_FALSE(record::from_toml<Profile>("[vad]\non = 1\non = 2\n"));  // a repeated key
}

}  // namespace record_toml_test
