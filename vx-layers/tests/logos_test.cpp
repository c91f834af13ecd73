// The logo library: its records from text and value trees, the library file
// and the library operations as the interface sends them.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "record_support.hpp"
#include "support.hpp"
#include "vx_core/json.hpp"
#include "vx_core/ops.hpp"
#include "vx_layers/logos.hpp"
#include "vx_layers/logos_json.hpp"

namespace logos_test {

using namespace vx_jobs::logos;
namespace fs = std::filesystem;
namespace json = vx_core::json;
namespace lm = vx_motion::logo_motion;

// The eight keys a logo cannot do without.
const std::string kBare =
    R"({"id":"l1","name":"Acme","source_name":"acme.svg","file":"l1.png","width":640,)"
    R"("height":200,"added":1700000000,"bytes":5120})";

Logo bare_logo() {
  Logo logo;
  logo.id = "l1";
  logo.name = "Acme";
  logo.source_name = "acme.svg";
  logo.file = "l1.png";
  logo.width = 640;
  logo.height = 200;
  logo.added = 1700000000;
  logo.bytes = 5120;
  return logo;
}

Library sample_library() {
  Logo full = bare_logo();
  full.id = "l2";
  full.aliases = {"ACME Corp", "acme"};
  full.color = "#6b10dc";
  full.cleaned = true;
  full.plate = "l2-plate.png";
  full.prep = 6;
  full.pieces = 2;
  full.traced = full.written = full.outlined = true;
  full.animation = Animation::Written;
  full.colour = Colour::White;
  full.dark = true;
  full.motion = lm::LogoMotion{lm::Entrance::Slide, lm::From::Right, 1.5, 0.25, lm::Easing::Bounce};
  full.motion_text = "slides in from the right";
  full.folder = "f1";
  Library lib;
  lib.folders = {{"f1", "Clients"}};
  lib.logos = {bare_logo(), full};
  lib.default_logo = "l2";
  lib.next_folder = 1;
  return lib;
}

TEST(LogoLibraryJson, ReadingRules) {
  using recs::outcome;
  const std::string bare_written =
      R"(= {"id":"l1","name":"Acme","aliases":[],"source_name":"acme.svg","file":"l1.png",)"
      R"("width":640,"height":200,"color":null,"cleaned":false,"prep":0,"pieces":0,)"
      R"("traced":false,"written":false,"outlined":false,"animation":"wipe","keep_plate":false,)"
      R"("white_box":false,"colour":"full","dark":false,"folder":null,"added":1700000000,)"
      R"("bytes":5120})";
  recs::expect_outcomes({
      {&outcome<Logo>, kBare, bare_written},
      {&outcome<Logo>, support::with(kBare, "{", R"({"motion":null,"plate":null,"x":{"y":[1]},)"),
       bare_written},
      {&outcome<Logo>,
       R"(["l1","Acme",[],"acme.svg","l1.png",640,200,null,false,null,0,0,false,false,false,)"
       R"("wipe",false,false,"full",false,null,"",null,1700000000,5120])",
       bare_written},
      {&outcome<Logo>, support::with(kBare, R"("added":1700000000,)", ""),
       "missing field `added` at line 1 column 104"},
      {&outcome<Logo>, R"({"width":1})", "missing field `id` at line 1 column 11"},
      {&outcome<Logo>, support::with(kBare, "{", R"({"animation":"draw",)"),
       "unknown variant `draw`, expected one of `written`, `outline`, `wipe` at line 1 column 19"},
      {&outcome<Logo>, support::with(kBare, "{", R"({"colour":"grey",)"),
       "unknown variant `grey`, expected `full` or `white` at line 1 column 16"},
      {&outcome<Logo>, support::with(kBare, "{", R"({"motion":{"entrance":"pop"},)"),
       "missing field `speed` at line 1 column 28"},
      {&outcome<Logo>, support::with(kBare, "640", "-640"),
       "invalid value: integer `-640`, expected u32 at line 1 column 78"},
      // A short array lacks "added", the first required element after those given.
      {&outcome<Logo>, R"(["l1","Acme",[],"acme.svg","l1.png",640,200])",
       "invalid length 23, expected struct Logo with 25 elements at line 1 column 44"},
      {&outcome<Folder>, R"({"name":"Clients"})", "missing field `id` at line 1 column 18"},
      {&outcome<Library>, "{}", R"(= {"folders":[],"logos":[],"default":null,"next_folder":0})"},
      {&outcome<Library>, R"({"logos":[{"id":"l1"}],"next_folder":3})",
       "missing field `name` at line 1 column 21"},
  });
}

TEST(LogoLibrary, StaleLogosArePreparedAgain) {
  for (const auto& [prep, stale] : {std::pair{0u, true}, {5u, true}, {6u, false}}) {
    Logo logo = bare_logo();
    logo.prep = prep;
    EXPECT_EQ(needs_preparing(logo), stale) << prep;
  }
}

TEST(LogoLibrary, WhatALogoCanBeDrawnWith) {
  const struct {
    bool traced, outlined, keep_plate, white_box;
    bool write, outline;
  } cases[] = {
      {false, false, false, false, false, false}, {true, false, false, false, true, false},
      {false, true, false, false, false, true},   {true, true, true, false, false, false},
      {true, true, false, true, false, false},
  };
  for (const auto& c : cases) {
    Logo logo = bare_logo();
    logo.traced = c.traced;
    logo.outlined = c.outlined;
    logo.keep_plate = c.keep_plate;
    logo.white_box = c.white_box;
    const std::string row =
        fmt::format("{} {} {} {}", c.traced, c.outlined, c.keep_plate, c.white_box);
    EXPECT_EQ(can_write(logo), c.write) << row;
    EXPECT_EQ(can_outline(logo), c.outline) << row;
    EXPECT_EQ(suits(logo, lm::Entrance::Write), c.write) << row;
    EXPECT_EQ(suits(logo, lm::Entrance::Outline), c.outline) << row;
    for (auto e : {lm::Entrance::Wipe, lm::Entrance::Slide, lm::Entrance::Pop, lm::Entrance::Fade,
                   lm::Entrance::Zoom, lm::Entrance::Rise})
      EXPECT_TRUE(suits(logo, e)) << row;
  }
}

using LogoFiles = support::TempDir;

TEST_F(LogoFiles, SavedAndLoadedBack) {
  const fs::path folder = library_folder(dir_ / "jobs.db");
  EXPECT_EQ(folder, dir_ / "logos");
  EXPECT_EQ(load(folder), Library{});
  ASSERT_TRUE(save(folder, sample_library()));
  EXPECT_EQ(support::read(folder / "library.json"), support::golden("logo_library.json"));
  EXPECT_EQ(load(folder), sample_library());

  support::write(dir_ / "plain", "");
  auto refused = save(dir_ / "plain" / "logos", Library{});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("the logos folder: ")) << refused.error();
}

// A library that does not read loads as the empty library and is kept aside,
// so that saving the empty one cannot lose the logos it lists.
TEST_F(LogoFiles, AnUnreadableLibraryIsKept) {
  const fs::path folder = dir_ / "logos";
  for (const std::string& damaged : {std::string(""), std::string("not json"),
                                     support::with(kBare, R"("added":1700000000,)", "")}) {
    const std::string text = R"({"logos":[)" + damaged + "]}";
    support::write(folder / "library.json", damaged.empty() ? "" : text);
    EXPECT_EQ(load(folder), Library{}) << damaged;
    ASSERT_TRUE(save(folder, Library{}));
    EXPECT_EQ(support::set_aside_copy(folder / "library.json"), damaged.empty() ? "" : text);
    fs::remove_all(folder);
  }
}

TEST(LogoLibraryOps, Decoded) {
  const lm::LogoMotion fade{lm::Entrance::Fade, lm::From::Left, 1.0, 0.0, lm::Easing::Smooth};
  const struct {
    const char* text;
    Op want;
  } cases[] = {
      {R"({"op":"create_folder","name":" Clients "})", CreateFolder{" Clients "}},
      {R"({"op":"delete_folder","id":"f1","items":"unfile"})", DeleteFolder{"f1", "unfile"}},
      {R"(["delete_folder","f1","keep"])", DeleteFolder{"f1", "keep"}},
      {R"({"op":"file","ids":[]})", File{}},
      {R"({"op":"file","ids":["l1"],"folder":null})", File{{"l1"}, std::nullopt}},
      {R"(["file",["l1"],"f1"])", File{{"l1"}, "f1"}},
      {R"({"op":"set_color","id":"l1"})", SetColor{"l1", std::nullopt}},
      {R"(["set_animation","l1"])", SetAnimation{"l1", std::nullopt, std::nullopt}},
      {R"({"op":"set_animation","id":"l1","animation":{"outline":null},"written":true})",
       SetAnimation{"l1", Animation::Outline, true}},
      {R"({"op":"set_motion","id":"l1"})", SetMotion{"l1", std::nullopt, ""}},
      {R"(["set_motion","l1",{"entrance":"fade","speed":1}])", SetMotion{"l1", fade, ""}},
      {R"({"op":"set_colour","id":"l1","colour":"white"})", SetColour{"l1", Colour::White}},
      {R"({"op":"move","id":"l1","to":99})", Move{"l1", 99}},
  };
  for (const auto& c : cases) {
    auto got = vx_core::ops::decode<Op>(json::parse(c.text).value());
    ASSERT_TRUE(got) << c.text << ": " << got.error();
    EXPECT_EQ(*got, c.want) << c.text;
  }
  const support::Case refused[] = {
      {R"({"id":"l1"})", "missing field `op`"},
      {R"({"op":"set_default","id":"l1","name":"x"})", "unknown field `name`, expected `id`"},
      {R"({"op":"create_folder","name":"a","id":"f1"})", "unknown field `id`, expected `name`"},
      {R"(["file",["l1"]])", "invalid length 1, expected struct variant Op::File with 2 elements"},
      {R"({"op":"set_motion","id":"l1","text":null})", "invalid type: null, expected a string"},
      {R"({"op":"set_colour","id":"l1","colour":"grey"})",
       "unknown variant `grey`, expected `full` or `white`"},
      {R"({"op":"set_pieces","id":"l1","on":null})", "invalid type: null, expected a boolean"},
      {R"({"op":"move","id":"l1","to":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"op":"move","id":"l1","to":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"op":"tidy"})",
       "unknown variant `tidy`, expected one of `create_folder`, `rename_folder`, "
       "`delete_folder`, `file`, `rename`, `set_aliases`, `set_default`, `set_color`, "
       "`set_pieces`, `set_animation`, `set_motion`, `set_colour`, `set_keep_plate`, `remove`, "
       "`move`"},
  };
  for (const auto& c : refused) {
    auto got = vx_core::ops::decode<Op>(json::parse(c.text).value());
    EXPECT_EQ(got ? "ok" : got.error(), c.want) << c.text;
  }
}

}  // namespace logos_test
