// Recording lengths and joins of a combination, and the cuts and tool
// arguments of a photo's still.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "vx_pipeline/combine.hpp"
#include "vx_pipeline/photos.hpp"

namespace combine_photo_helpers_test {

namespace cb = vx_jobs::combine;
using vx_core::schema::media::MediaInfo;
using vx_core::schema::media::VideoInfo;

MediaInfo media(std::optional<std::int64_t> video_ticks, std::int64_t tb_den,
                std::optional<std::int64_t> container_us) {
  MediaInfo m;
  m.duration_pts = container_us;
  if (video_ticks) {
    m.video.emplace();
    m.video->time_base = *vx_core::time::TimeBase::from_parts(1, tb_den);
    m.video->duration_ts = *video_ticks;
  }
  return m;
}

TEST(CombineHelpers, ClipFramesAtTenFps) {
  struct Row {
    std::optional<cb::ClipRange> range;
    MediaInfo media;
    std::int64_t frames;
  };
  const std::vector<Row> rows = {
      {cb::ClipRange{5, 7, 0, 0}, media(40, 4, std::nullopt), 7},  // the range wins
      {std::nullopt, media(1, 4, std::nullopt), 3},                // 2.5 frames, rounded up
      {std::nullopt, media(std::nullopt, 4, 40'000), 1},           // 0.4 frames, at least one
      {std::nullopt, media(0, 4, 2'000'000), 20},                  // no stream length: container's
      {std::nullopt, media(std::nullopt, 4, std::nullopt), 1},     // no length at all
      {std::nullopt, media(30, 4, 1'000'000), 75},                 // the stream's length first
  };
  std::vector<cb::Recording> clips;
  std::vector<std::int64_t> want;
  for (const Row& row : rows) {
    clips.push_back({cb::ClipEntry{"r.mov", "r", row.range}, row.media});
    want.push_back(row.frames);
  }
  EXPECT_EQ(cb::clip_frames(clips, {10, 1}), want);
  EXPECT_EQ(cb::clip_media(clips).at(3), rows[3].media);
}

TEST(CombineHelpers, JoinPointsInTheVideoTimeBase) {
  cb::Canvas canvas;
  canvas.fps = {30, 1};
  VideoInfo video;
  video.time_base = *vx_core::time::TimeBase::from_parts(1, 90000);
  video.start_pts = 1000;
  auto clip = [](std::int64_t frame, std::int64_t sample) {
    cb::BuiltClip c;
    c.start_frame = frame;
    c.start_sample = sample;
    return c;
  };
  const std::int64_t too_far = std::numeric_limits<std::int64_t>::max() / 1000;
  const std::vector<cb::BuiltClip> clips = {clip(0, 0), clip(45, 72000), clip(too_far, 5),
                                            clip(1, 1600)};
  using Pairs = std::vector<std::pair<std::int64_t, std::int64_t>>;
  // Frame 45 at 30 fps is 1.5 s: 135000 ticks after the stream's start; a
  // start beyond 64 bits is left out.
  EXPECT_EQ(cb::join_points(clips, canvas, video), (Pairs{{72000, 136000}, {1600, 4000}}));
  EXPECT_EQ(cb::join_points({clip(0, 0)}, canvas, video), Pairs{});
  EXPECT_EQ(cb::join_points(clips, canvas, std::nullopt), Pairs{});
  EXPECT_EQ(cb::source_paths({clip(0, 0), clip(1, 1)}).size(), 2u);
}

TEST(PhotoHelpers, StillCutsKeepLeadAndTailOut) {
  namespace plan = vx_core::schema::plan;
  struct Row {
    std::vector<std::array<std::int64_t, 2>> spans;
    std::vector<std::array<std::int64_t, 2>> cuts;
  };
  const std::vector<Row> rows = {
      {{{0, 4800}, {144000, 1104000}}, {{0, 4800}, {144000, 1104000}}},
      {{{0, 0}, {144000, 1104000}}, {{144000, 1104000}}},  // no lead
      {{{10, 5}, {7, 7}}, {}},
  };
  for (const Row& row : rows) {
    const auto cuts = vx_jobs::photos::still_cuts(row.spans);
    std::vector<std::array<std::int64_t, 2>> got;
    for (const plan::Cut& cut : cuts) got.push_back({cut.a_in.value, cut.a_out.value});
    EXPECT_EQ(got, row.cuts);
  }
  const plan::Cut cut = vx_jobs::photos::still_cuts({{0, 10}}).at(0);
  EXPECT_EQ(cut.label, plan::CutLabel::Pause);
  EXPECT_EQ(cut.origin, plan::CutOrigin::User);
  EXPECT_TRUE(cut.enabled);
  EXPECT_EQ(cut.tier, plan::Tier::Suggest);
  EXPECT_EQ(cut.category, plan::Category::R2);
  EXPECT_EQ(cut.signals, std::vector<std::string>{"a photo's still: its lead and its end"});
  EXPECT_FALSE(cut.note);
  EXPECT_FALSE(cut.word_range);
}

TEST(PhotoHelpers, FfmpegArgsAsText) {
  using A = vx_jobs::photos::Arg;
  const std::vector<A> further = {A{std::string("-i")}, A{std::filesystem::path("/p/a b.png")},
                                  A{std::int64_t{-3}}, A{0.25}};
  EXPECT_EQ(vx_jobs::photos::ffmpeg_args(std::vector<std::string>{"-v", "error"}, further),
            (std::vector<std::string>{"-v", "error", "-i", "/p/a b.png", "-3", "0.25"}));
  EXPECT_EQ(vx_jobs::photos::ffmpeg_args(std::nullopt, {A{std::string("-y")}}),
            std::vector<std::string>{"-y"});
}

}  // namespace combine_photo_helpers_test
