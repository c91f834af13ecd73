// The corner layout's backgrounds: the file in "review", new ids and the
// edit operation as the interface sends it.

#include <gtest/gtest.h>

#include <string>

#include "record_support.hpp"
#include "support.hpp"
#include "vx_core/json.hpp"
#include "vx_core/ops.hpp"
#include "vx_looks/corner/backgrounds.hpp"
#include "vx_looks/corner/backgrounds_json.hpp"

namespace corner_backgrounds_test {

using namespace vx_jobs::corner::backgrounds;
namespace fs = std::filesystem;
namespace json = vx_core::json;

const std::string kBeach =
    R"({"id":3,"path":"/clips/beach.heic","file":"/cache/0f.png",)"
    R"("fingerprint":"0123456789abcdef0123456789abcdef","photo":true,"width":1080,)"
    R"("height":1920,"duration":0})";

Background beach() {
  return {3,
          "/clips/beach.heic",
          "/cache/0f.png",
          "0123456789abcdef0123456789abcdef",
          true,
          1080,
          1920,
          0.0,
          std::nullopt,
          std::nullopt};
}

TEST(CornerBackgroundsJson, ReadingRules) {
  using recs::outcome;
  const std::string beach_written =
      R"(= {"id":3,"path":"/clips/beach.heic","file":"/cache/0f.png",)"
      R"("fingerprint":"0123456789abcdef0123456789abcdef","photo":true,"width":1080,)"
      R"("height":1920,"duration":0.0,"library":null,"name":null})";
  recs::expect_outcomes({
      {&outcome<Saved>, "{}", R"(= {"items":[],"next_id":0,"folder":null})"},
      {&outcome<Saved>, "[]", R"(= {"items":[],"next_id":0,"folder":null})"},
      {&outcome<Saved>, R"({"items":[],"next_id":7,"folder":null,"x":1})",
       R"(= {"items":[],"next_id":7,"folder":null})"},
      {&outcome<Saved>, R"({"folder":4})",
       "invalid type: integer `4`, expected a string at line 1 column 11"},
      {&outcome<Background>, kBeach, beach_written},
      {&outcome<Background>,
       R"([3,"/clips/beach.heic","/cache/0f.png","0123456789abcdef0123456789abcdef",true,)"
       R"(1080,1920,0])",
       beach_written},
      {&outcome<Background>,
       R"([3,"/clips/beach.heic","/cache/0f.png","0123456789abcdef0123456789abcdef",true,)"
       R"(1080,1920])",
       "invalid length 7, expected struct Background with 10 elements at line 1 column 89"},
      {&outcome<Background>, support::with(kBeach, R"("photo":true,)", ""),
       "missing field `photo` at line 1 column 147"},
      {&outcome<Background>,
       support::with(kBeach, R"("fingerprint":"0123456789abcdef0123456789abcdef",)", ""),
       "missing field `fingerprint` at line 1 column 111"},
      {&outcome<Background>, support::with(kBeach, "1080", "1080.5"),
       "invalid type: floating point `1080.5`, expected u32 at line 1 column 134"},
  });
}

TEST(CornerBackgrounds, NewIdsFollowTheHighest) {
  const struct {
    std::uint64_t next_id;
    std::uint64_t highest;  // 0: no items
    std::uint64_t want;
  } cases[] = {{0, 0, 1}, {7, 0, 8}, {2, 5, 6}, {9, 5, 10}};
  for (const auto& c : cases) {
    Saved saved;
    saved.next_id = c.next_id;
    if (c.highest != 0) {
      saved.items = {beach()};
      saved.items[0].id = c.highest;
    }
    EXPECT_EQ(new_id(saved), c.want);
    EXPECT_EQ(saved.next_id, c.want);
  }
}

using BackgroundFiles = support::TempDir;

TEST_F(BackgroundFiles, SavedAndLoadedBack) {
  const fs::path review = dir_ / "review";
  EXPECT_EQ(load(review), Saved{});
  Saved saved;
  saved.items = {beach(), beach()};
  saved.items[1].id = 4;
  saved.items[1].library = "b17";
  saved.items[1].name = "Sunset";
  saved.next_id = 4;
  saved.folder = "all";
  ASSERT_TRUE(save(review, saved));
  EXPECT_EQ(support::read(review / "backgrounds.json"), support::golden("corner_backgrounds.json"));
  EXPECT_EQ(load(review), saved);

  saved.items[0].path = fs::path("/clips/\xff.mov");
  auto refused = save(review, saved);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(load(review).items[0], beach());
}

TEST_F(BackgroundFiles, ADamagedFileIsKeptWhenTheListIsSavedAgain) {
  const fs::path review = dir_ / "review";
  const std::string damaged = R"({"items":[{"id":1}]})";
  support::write(review / "backgrounds.json", damaged);
  EXPECT_EQ(load(review), Saved{});
  ASSERT_TRUE(save(review, Saved{}));
  EXPECT_EQ(support::set_aside_copy(review / "backgrounds.json"), damaged);
}

TEST(CornerBackgroundOps, Decoded) {
  const struct {
    const char* text;
    EditOp want;
  } cases[] = {
      {R"({"op":"add","paths":["/a.mov","/b.jpg"]})", Add{{"/a.mov", "/b.jpg"}}},
      {R"({"op":"remove","id":3,"slot":1})", Remove{3}},
      {R"(["move",3,99])", Move{3, 99}},
      {R"({"op":"clear","folder":"x"})", Clear{}},
      {R"(["clear"])", Clear{}},
      {R"({"op":"add_library","ids":["b1"]})", AddLibrary{{"b1"}}},
      {R"({"op":"use_folder"})", UseFolder{}},
      {R"({"op":"use_folder","folder":"all"})", UseFolder{"all"}},
      {R"(["use_folder",null])", UseFolder{}},
  };
  for (const auto& c : cases) {
    auto got = vx_core::ops::decode<EditOp>(json::parse(c.text).value());
    ASSERT_TRUE(got) << c.text << ": " << got.error();
    EXPECT_EQ(*got, c.want) << c.text;
  }
  const support::Case refused[] = {
      {R"("clear")", "invalid type: string \"clear\", expected internally tagged enum EditOp"},
      {"[]", "missing field `op`"},
      {R"(["clear",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["use_folder"])",
       "invalid length 0, expected struct variant EditOp::UseFolder with 1 element"},
      {R"(["move",3,1,2])", "invalid length 3, expected 2 elements in sequence"},
      {R"({"op":"remove","id":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"op":"move","id":1,"to":-1})", "invalid value: integer `-1`, expected usize"},
      {R"({"op":"add","paths":[1]})", "invalid type: integer `1`, expected path string"},
      {R"({"op":"add","paths":"/a.mov"})", "invalid type: string \"/a.mov\", expected a sequence"},
      {R"({"op":"Clear"})",
       "unknown variant `Clear`, expected one of `add`, `remove`, `move`, `clear`, "
       "`add_library`, `use_folder`"},
  };
  for (const auto& c : refused) {
    auto got = vx_core::ops::decode<EditOp>(json::parse(c.text).value());
    EXPECT_EQ(got ? "ok" : got.error(), c.want) << c.text;
  }
}

}  // namespace corner_backgrounds_test
