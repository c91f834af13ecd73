// Keeps of a combined video cut where recordings meet, and re-expressed in
// the units of the recording they come from.

#include <gtest/gtest.h>

#include "vx_pipeline/combine.hpp"

namespace combine_localize_test {

namespace cb = vx_jobs::combine;
using vx_core::schema::media::MediaInfo;
using vx_core::schema::plan::EditPlan;
using vx_core::schema::plan::Gap;
using vx_core::schema::plan::Keep;

MediaInfo media_with(std::int64_t tb_den, std::optional<std::uint32_t> audio_rate) {
  MediaInfo media;
  media.video.emplace();
  media.video->time_base = *vx_core::time::TimeBase::from_parts(1, tb_den);
  if (audio_rate) {
    media.audio.emplace_back();
    media.audio.back().sample_rate = *vx_core::time::SampleRate::make(*audio_rate);
  }
  return media;
}

// Three recordings of two seconds each at 25 fps and 48 kHz; the combined
// file counts in 1/12800 s, the second recording in 1/90000 s at 44.1 kHz,
// the third has no sound.
cb::Built three_recordings() {
  cb::Built built{"combine-v2", "normalized", cb::Canvas{64, 48, {25, 1}, 48000, 1}, {}};
  const std::vector<MediaInfo> media = {media_with(12800, 48000), media_with(90000, 44100),
                                        media_with(12800, std::nullopt)};
  for (int k = 0; k < 3; ++k) {
    cb::BuiltClip clip;
    clip.media = media[static_cast<std::size_t>(k)];
    clip.start_frame = 50 * k;
    clip.frames = 50;
    clip.start_sample = 96000 * k;
    clip.samples = 96000;
    built.clips.push_back(clip);
  }
  return built;
}

Keep keep(std::int64_t a_in, std::int64_t a_out, std::int64_t v_in, std::int64_t v_out) {
  return Keep{{a_in}, {a_out}, v_in, v_out};
}

TEST(CombineJoins, KeepsCrossingJoinsAreCutThereAndGapsFollowTheirKeep) {
  const cb::Built built = three_recordings();
  const MediaInfo combined = media_with(12800, 48000);
  EditPlan plan;
  plan.keeps = {keep(0, 300000, 0, 80000), keep(300000, 350000, 80000, 93333),
                keep(400000, 480000, 106667, 128000)};
  plan.gaps = {Gap{0, 5, 9600}, Gap{1, 2, 3840}, Gap{3, 1, 1920}};
  auto split = cb::split_at_joins(plan, built, combined);
  EXPECT_EQ(split.keeps,
            (std::vector{keep(0, 96000, 0, 25600), keep(96000, 192000, 25600, 51200),
                         keep(192000, 300000, 51200, 80000), plan.keeps[1], plan.keeps[2]}));
  EXPECT_EQ(split.gaps, (std::vector{Gap{0, 5, 9600}, Gap{3, 2, 3840}, Gap{5, 1, 1920}}));

  // Keeps that end or begin exactly at a join are whole already.
  EditPlan edges;
  edges.keeps = {keep(0, 96000, 0, 25600), keep(96000, 120000, 25600, 32000)};
  EXPECT_EQ(cb::split_at_joins(edges, built, combined).keeps, edges.keeps);
  // One recording: nothing to cut.
  cb::Built single = built;
  single.clips.resize(1);
  EXPECT_EQ(cb::split_at_joins(plan, single, combined), plan);
}

TEST(CombineJoins, KeepsAreLocalizedToTheirRecording) {
  const cb::Built built = three_recordings();
  const MediaInfo combined = media_with(12800, 48000);
  EditPlan plan;
  plan.keeps = {keep(1000, 48000, 0, 12800), keep(96000, 144000 + 1001, 25600, 38400),
                keep(192000, 240000, 51200, 64000)};
  auto local = cb::localize(plan, built, combined);
  EXPECT_EQ(local.recording, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(local.plan.keeps[0], plan.keeps[0]);
  // One second into the second recording: 90000 of its ticks; its sound at
  // 44.1 kHz, truncated.
  EXPECT_EQ(local.plan.keeps[1], keep(0, 44100 + 919, 0, 90000));
  // No sound of its own: the canvas rate stays.
  EXPECT_EQ(local.plan.keeps[2], keep(0, 48000, 0, 12800));
}

}  // namespace combine_localize_test
