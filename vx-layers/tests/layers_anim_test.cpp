// The manifest of an uploaded layer animation (reading, the stored file and
// the check against the frames uploaded) and a graphic's drawing properties
// as they enter the name of its drawn frames.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "record_support.hpp"
#include "vx_core/json.hpp"
#include "vx_layers/graphics_json.hpp"
#include "vx_jobs/layers_json.hpp"

namespace layers_anim_test {

namespace json = vx_core::json;
namespace ly = vx_jobs::layers;

const std::string kBare =
    R"(= {"fps":24.0,"frames":null,"in_frames":0,"out_frames":0,"hold":null,"out_start":null,)"
    R"("states":[]})";

TEST(LayerAnimation, ManifestReadsAndWritesEveryKey) {
  const auto manifest = &recs::outcome<ly::Manifest>;
  recs::expect_outcomes({
      {manifest, R"({"fps":24})", kBare},
      {manifest, "[24]", kBare},
      {manifest, R"({"fps":24,"hold":null,"comment":"x"})", kBare},
      {manifest,
       R"({"fps":30,"frames":12,"in_frames":4,"out_frames":4,"hold":5,"out_start":8,)"
       R"("states":[{"at_s":1.5,"index":3,"extra":true},[2,6]]})",
       R"(= {"fps":30.0,"frames":12,"in_frames":4,"out_frames":4,"hold":5,"out_start":8,)"
       R"("states":[{"at_s":1.5,"index":3},{"at_s":2.0,"index":6}]})"},
      {manifest, R"({"frames":10})", "missing field `fps` at line 1 column 13"},
      {manifest, "[]",
       "invalid length 0, expected struct Manifest with 7 elements at line 1 column 2"},
      {manifest, R"({"fps":24,"in_frames":null})",
       "invalid type: null, expected u32 at line 1 column 26"},
      {manifest, R"({"fps":24,"states":null})",
       "invalid type: null, expected a sequence at line 1 column 23"},
      {manifest, R"({"fps":24,"frames":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 29"},
      {manifest, R"({"fps":24,"states":[{"at_s":1}]})",
       "missing field `index` at line 1 column 30"},
      {manifest, R"({"fps":24,"states":[{"at_s":1,"index":-1}]})",
       "invalid value: integer `-1`, expected u32 at line 1 column 40"},
      {manifest, R"({"fps":24,"states":[[1]]})",
       "invalid length 1, expected struct State with 2 elements at line 1 column 23"},
  });
}

TEST(LayerAnimation, ManifestIsCheckedAgainstTheFramesUploaded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string rate = "an animation needs a frame rate (1-120)";
  auto names = [](int n) {
    return "the animation names frames it doesn't have (" + std::to_string(n) + " uploaded)";
  };
  struct Case {
    ly::Manifest m;
    std::uint32_t uploaded;
    std::optional<std::string> want;
  } cases[] = {
      {{.fps = 120}, 1, std::nullopt},
      {{.fps = 0}, 5, rate},
      {{.fps = -24}, 5, rate},
      {{.fps = 121}, 5, rate},
      {{.fps = nan}, 5, rate},
      {{.fps = 24, .frames = 10}, 8, "the animation has 8 of its 10 frames"},
      {{.fps = 24}, 0, names(0)},
      {{.fps = 24, .in_frames = 5}, 4, names(4)},
      {{.fps = 24, .out_frames = 3, .hold = 2}, 4, names(4)},
      {{.fps = 24, .out_frames = 3, .hold = 2}, 5, std::nullopt},
      {{.fps = 24, .out_frames = 5}, 4, names(4)},
      {{.fps = 24, .out_start = 4}, 4, names(4)},
      {{.fps = 24, .states = {{1, 3}}}, 4, std::nullopt},
      {{.fps = 24, .states = {{1, 4}}}, 4, names(4)},
      {{.fps = 24, .states = {{nan, 0}}}, 4, names(4)},
  };
  for (const auto& c : cases) EXPECT_EQ(ly::check(c.m, c.uploaded), c.want) << c.m.fps;
}

TEST(LayerAnimation, ManifestFileBesideTheFrames) {
  recs::TempDir dir;
  const auto folder = ly::anim_dir(dir.path() / "review", "7");
  EXPECT_EQ(folder, dir.path() / "review" / "layer_anim" / "7");
  EXPECT_EQ(ly::load_manifest(folder), std::nullopt);
  const ly::Manifest m{.fps = 30, .out_frames = 2, .states = {{0.5, 1}}};
  ASSERT_TRUE(ly::save_manifest(folder, m));
  EXPECT_EQ(
      recs::read_file(folder / "manifest.json"),
      "{\n  \"fps\": 30.0,\n  \"frames\": null,\n  \"in_frames\": 0,\n  \"out_frames\": 2,\n"
      "  \"hold\": null,\n  \"out_start\": null,\n  \"states\": [\n    {\n      \"at_s\": 0.5,\n"
      "      \"index\": 1\n    }\n  ]\n}");
  EXPECT_EQ(ly::load_manifest(folder), m);
  // A damaged manifest is no manifest, and stays where it is.
  recs::write_file(folder / "manifest.json", R"({"fps":"fast"})");
  EXPECT_EQ(ly::load_manifest(folder), std::nullopt);
  EXPECT_EQ(recs::read_file(folder / "manifest.json"), R"({"fps":"fast"})");
}

TEST(GraphicDrawingProperties, WrittenWithEveryKeyInByteOrder) {
  using vx_jobs::graphics::GraphicProps;
  EXPECT_EQ(recs::tree_text(GraphicProps{}), R"({"accent":null,"items_at":[],"slots":{}})");
  GraphicProps list{{{"title", "Steps"}, {"item_1", "Plan"}},
                    std::array<std::uint8_t, 4>{255, 255, 255, 255},
                    {0.1, std::numeric_limits<double>::infinity()}};
  EXPECT_EQ(recs::tree_text(list), R"({"accent":[255,255,255,255],"items_at":[0.1,null],)"
                                   R"("slots":{"item_1":"Plan","title":"Steps"}})");
}

}  // namespace layers_anim_test
