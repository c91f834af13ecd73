// What the interface is shown of a layers document read from its file: the
// track summary, drawable transitions, main clips and joins.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job_files.hpp"
#include "vx_core/json.hpp"
#include "vx_layers/layers_view.hpp"

namespace layers_view_test {

namespace ly = vx_jobs::layers;
namespace json = vx_core::json;
using job_files::TempDir;
using vx_render::transitions::Kind;

std::string text(const json::Value& v) {
  return json::write(v, json::Layout::Compact);
}

ly::Keep keep(std::int64_t a_in, std::int64_t a_out) {
  return ly::Keep{vx_core::time::SampleTime{a_in}, vx_core::time::SampleTime{a_out}, 0, 0};
}

using LayersView = TempDir;

TEST_F(LayersView, TrackSummaryOfTheSavedDocument) {
  ly::Layers doc;
  doc.tracks["music"] = {true, false};
  ASSERT_TRUE(ly::save(dir_, doc));
  const std::string none = R"({"hidden":false,"muted":false})";
  EXPECT_EQ(text(ly::track_summary(ly::load(dir_))),
            R"({"hidden":["music"],"muted":[],"solo":null,"tracks":{"broll":)" + none +
                R"(,"captions":)" + none + R"(,"main":)" + none +
                R"(,"music":{"hidden":true,"muted":false},"sfx":)" + none + R"(,"style":)" + none +
                R"(,"voiceover":)" + none + "}}");

  ly::Layer row;
  row.id = 4;
  row.muted = true;
  ly::Layer captions;
  captions.id = 5;
  captions.kind = ly::Kind::Captions;
  doc.layers = {row, captions};
  doc.main.muted = true;
  doc.solo = ly::Solo{"layer:4", "sound", {}};
  ASSERT_TRUE(ly::save(dir_, doc));
  const json::Value summary = ly::track_summary(ly::load(dir_));
  EXPECT_EQ(text(summary.as_object().at("muted")), R"(["layer:4","main"])");
  EXPECT_EQ(text(summary.as_object().at("solo")), R"({"kind":"sound","track":"layer:4"})");
  EXPECT_EQ(summary.as_object().at("tracks").as_object().size(), 8u);
}

TEST(LayersViewSteps, TransitionsDrawnOnJoinsWithRoom) {
  const std::vector<ly::Join> joins = {{1, 10, 11, 4800, 12, 30}, {1, 11, 12, 9600, 0, 30}};
  const std::vector<ly::ItemTransition> stored = {
      {1, 10, 11, Kind::Push, 0, 40, "#FF0000"},   // 0 frames draws 1, 40 is cut to 30
      {2, 11, 12, Kind::Dip, 5, 5, std::nullopt},  // no room on one side
      {3, 11, 10, Kind::Dip, 5, 5, std::nullopt},  // the join is a then b
  };
  EXPECT_EQ(
      ly::drawable_transitions(stored, joins),
      (std::vector<ly::DrawableTransition>{{"#FF0000", 1, 10, 11, Kind::Push, 1, 30, joins[0]}}));
  EXPECT_EQ(text(ly::joins_state(joins, stored)),
            R"([{"a":10,"at":4800,"b":11,"max_frames_a":12,"max_frames_b":30,"row":1,)"
            R"("transition":1},{"a":11,"at":9600,"b":12,"max_frames_a":0,"max_frames_b":30,)"
            R"("row":1,"transition":2}])");
}

TEST(LayersViewSteps, MainClipsWithTheirLevelsAndKeys) {
  ly::Layers doc;
  doc.clip_volumes = {{0, 100, -6, false}};
  doc.clip_keyframes = {{100, 200, {{"x", {{{120, 0.5, vx_animate::keyframes::KeyEase::Hold}}}}}}};
  const std::vector<ly::Keep> keeps = {keep(0, 100), keep(100, 200), keep(300, 400)};
  const std::vector<std::int64_t> starts = {0, 100};
  EXPECT_EQ(text(ly::main_clips_state(doc, keeps, starts)),
            R"([{"a_in":0,"a_out":100,"end":100,"keyframes":{},"muted":false,"start":0,)"
            R"("volume_db":-6.0},{"a_in":100,"a_out":200,"end":200,"keyframes":{"x":)"
            R"({"keys":[{"at":120,"ease":"hold","value":0.5}]}},"muted":false,"start":100,)"
            R"("volume_db":0.0}])");
}

}  // namespace layers_view_test
