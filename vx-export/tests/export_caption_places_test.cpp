#include <gtest/gtest.h>

#include "record_support.hpp"
#include "vx_animate/keyframes_json.hpp"
#include "vx_export/export_caption_places.hpp"

namespace export_caption_places_test {

namespace ex = vx_jobs::export_;

// Over the first second of a 48 kHz plan the captions slide from the left
// edge to the right one and double in size from half a second on; their
// rotation track holds no key.
constexpr std::string_view kTracks = R"({
  "captions_x":{"keys":[{"at":0,"value":0,"ease":"linear"},{"at":48000,"value":1}]},
  "captions_scale":{"keys":[{"at":24000,"value":2,"ease":"hold"}]},
  "captions_rotation":{"keys":[]},
  "portrait":{"keys":[{"at":0,"value":1}]}})";

TEST(ExportCaptionPlaces, EachFrameLooksTheCaptionTracksUpAtItsTimeOnThePlan) {
  const auto tracks = recs::ok<vx_jobs::layers::Tracks>(kTracks);
  const vx_jobs::transform::Place own{0.3, 0.8, 1.5, std::nullopt, std::nullopt, 5};
  struct Row {
    std::uint64_t first, end;
    std::optional<vx_jobs::transform::Place> base;
    std::array<std::int64_t, 2> fps;
    std::vector<ex::CaptionPlace> want;
  };
  const Row rows[] = {
      // 30 fps: frames 14, 15 and 16 lie at samples 22400, 24000 and 25600.
      {14,
       17,
       own,
       {30, 1},
       {{22400.0 / 48000, 0.8, 2, 5, 1}, {0.5, 0.8, 2, 5, 1}, {25600.0 / 48000, 0.8, 2, 5, 1}}},
      // 30000/1001: frame 30 lies at 30 x 48000 x 1001 / 30000 = 48048.
      {30, 31, std::nullopt, {30000, 1001}, {{1, 0.5, 2, 0, 1}}},
      // A numerator of 0 counts as 1: frame 1 lies at 48000.
      {1, 2, std::nullopt, {0, 1}, {{1, 0.5, 2, 0, 1}}},
      {5, 5, own, {30, 1}, {}},
      {6, 5, own, {30, 1}, {}},
  };
  for (const Row& r : rows) {
    const auto got = ex::caption_keyframe_places(r.first, r.end, tracks, r.base, r.fps, 48000);
    ASSERT_EQ(got.size(), r.want.size()) << r.first;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_DOUBLE_EQ(got[i].x, r.want[i].x) << r.first << " " << i;
      EXPECT_EQ(got[i].y, r.want[i].y);
      EXPECT_EQ(got[i].scale, r.want[i].scale);
      EXPECT_EQ(got[i].rotation_deg, r.want[i].rotation_deg);
      EXPECT_EQ(got[i].opacity, 1.0);
    }
  }
}

TEST(ExportCaptionPlaces, WithoutTracksEveryFrameHasTheCaptionsOwnPlace) {
  const vx_jobs::transform::Place own{0.25, 0.75, 0.5, std::nullopt, std::nullopt, -10};
  const auto got = ex::caption_keyframe_places(0, 3, {}, own, {25, 1}, 48000);
  EXPECT_EQ(got, (std::vector<ex::CaptionPlace>(3, {0.25, 0.75, 0.5, -10, 1})));
}

}  // namespace export_caption_places_test
