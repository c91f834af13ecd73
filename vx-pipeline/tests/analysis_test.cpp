// The analysis stage on real videos made with ffmpeg from spoken clips.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "speech_fixture.hpp"
#include "vx_acoustic/arrays.hpp"
#include "vx_acoustic/vad.hpp"
#include "vx_core/files.hpp"
#include "vx_core/log.hpp"
#include "vx_core/profile.hpp"
#include "vx_core/schema/speech_json.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_jobs/analyze_json.hpp"

namespace analysis_test {

using namespace vx_jobs::analyze;
namespace fs = std::filesystem;
namespace fx = vx_acoustic::testing;
using vx_core::schema::speech::RegionKind;

vx_media::sidecar::Sidecar tools() {
  auto t = vx_media::sidecar::Sidecar::locate();
  if (!t) {
    ADD_FAILURE() << t.error().message();
    std::abort();
  }
  return *t;
}

// The spoken clip as a video: a plain picture and AAC audio.
struct Video {
  fx::Clip clip;
  fs::path path;
};
Video make_video(const fs::path& dir) {
  const auto talk = fx::shared_talk_folder();
  if (!talk) std::abort();
  Video v{fx::read_talk_clip(*talk), dir / "talk.mp4"};
  fs::copy_file(*talk / "talk.mp4", v.path);
  return v;
}

std::vector<std::string_view> steps(const Analysis& a) {
  std::vector<std::string_view> out;
  for (const auto& [name, ms] : a.timings) out.push_back(name);
  return out;
}

fs::file_time_type written(const fs::path& p) {
  return fs::last_write_time(p);
}

const fs::path kModel = vx_acoustic::vad::SileroVad::find();

TEST(AnalysisStage, FillsTheJobFolderThenReusesIt) {
  fx::TempDir dir;
  auto video = make_video(dir.path());
  const auto profile = vx_core::profile::Profile::default_profile();
  std::vector<std::pair<std::string, double>> events;
  std::optional<std::uint32_t> extracted_rate;
  auto first = analyze_with_hook(
      tools(), video.path, dir / "cache", profile, kModel, nullptr,
      [&](std::string_view stage, double f) { events.emplace_back(stage, f); },
      [&](const vx_jobs::cache::JobDir&, std::uint32_t rate) { extracted_rate = rate; });
  ASSERT_TRUE(first) << first.error().message();
  const auto& job = first->dir;
  EXPECT_EQ(job.path(), dir / "cache" / "jobs" / first->media.blake3);
  EXPECT_EQ(steps(*first), (std::vector<std::string_view>{"probe", "extract", "acoustic"}));
  EXPECT_EQ(extracted_rate, 48000u);
  EXPECT_EQ(events.front(), std::make_pair(std::string("probing"), 0.0));
  EXPECT_EQ(events.back(), std::make_pair(std::string("acoustic"), 1.0));

  for (const fs::path& p :
       {job.media_json(), job.frame_index(), job.analysis_flac(), job.extract_json(), job.mono(),
        job.speech_track(), job.acoustic("warnings.json")})
    EXPECT_TRUE(fs::is_regular_file(p)) << p;
  struct Array {
    const char* name;
    std::uint32_t channels;
    std::int64_t num, den;
  };
  const auto& track = first->track;
  const std::int64_t hop = track.envelope.hop_samples, shop = track.envelope.flux_hop_samples;
  for (auto a : {Array{"vad.vxf", 1, 48000 * 512, 16000}, Array{"rms.vxf", 1, hop, 1},
                 Array{"hf.vxf", 1, hop, 1}, Array{"flux.vxf", 1, shop, 1},
                 Array{"flatness.vxf", 1, shop, 1}, Array{"vad_gate.vxf", 1, hop, 1},
                 Array{"peaks.vxf", 2, 48000, 200}}) {
    auto read = vx_acoustic::arrays::read(job.acoustic(a.name));
    ASSERT_TRUE(read) << a.name;
    EXPECT_EQ(read->rate, 48000u) << a.name;
    EXPECT_EQ(read->channels, a.channels) << a.name;
    EXPECT_EQ(read->period, (vx_acoustic::arrays::Period{a.num, a.den})) << a.name;
    EXPECT_FALSE(read->values.empty()) << a.name;
  }

  // The record: the stored track, its key and speech where the clip speaks.
  EXPECT_EQ(track.source_rate.get(), 48000u);
  EXPECT_EQ(track.vad.model, "silero_vad_v6.2.1");
  EXPECT_EQ(track.params_hash, acoustic_params_hash(profile));
  auto stored = vx_core::files::load_json<vx_core::schema::speech::SpeechTrack>(job.speech_track());
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, track);
  auto stored_report = vx_core::files::load_json<ExtractReport>(job.extract_json());
  ASSERT_TRUE(stored_report);
  EXPECT_EQ(stored_report->audio_index, first->media.audio.front().index);
  EXPECT_EQ(first->media.audio.front().decoded_samples, stored_report->decoded_samples);
  ASSERT_TRUE(first->media.video);
  ASSERT_TRUE(first->media.video->frame_pts_index);
  EXPECT_EQ(first->media.video->frame_pts_index->path, "frames.vxfi");
  EXPECT_GT(first->media.video->frame_pts_index->frames, 0u);
  for (const auto& s : video.clip.speech)
    EXPECT_TRUE(std::any_of(track.regions.begin(), track.regions.end(), [&](const auto& r) {
      return r.kind == RegionKind::Speech && r.start.value < s.end && s.start < r.end.value;
    }));

  // A second run reuses everything but the probe.
  const auto mono_time = written(job.mono()), track_time = written(job.speech_track()),
             index_time = written(job.frame_index()), flac_time = written(job.analysis_flac());
  auto second =
      vx_jobs::analyze::analyze(tools(), video.path, dir / "cache", profile, kModel, nullptr);
  ASSERT_TRUE(second) << second.error().message();
  EXPECT_EQ(steps(*second), std::vector<std::string_view>{"probe"});
  EXPECT_EQ(second->track, track);
  EXPECT_EQ(second->warnings, first->warnings);
  EXPECT_EQ(second->media, first->media);
  EXPECT_EQ(written(job.mono()), mono_time);
  EXPECT_EQ(written(job.speech_track()), track_time);
  EXPECT_EQ(written(job.frame_index()), index_time);
  EXPECT_EQ(written(job.analysis_flac()), flac_time);

  // A changed acoustic parameter re-runs only the acoustic analysis.
  // The voice model then reads the samples back from the FLAC rather than
  // while they are decoded: its probabilities are the same.
  const auto streamed_vad = vx_acoustic::arrays::read(job.acoustic("vad.vxf"));
  ASSERT_TRUE(streamed_vad);
  auto tuned = profile;
  tuned.vad.on = 0.6f;
  auto third =
      vx_jobs::analyze::analyze(tools(), video.path, dir / "cache", tuned, kModel, nullptr);
  ASSERT_TRUE(third) << third.error().message();
  EXPECT_EQ(steps(*third), (std::vector<std::string_view>{"probe", "acoustic"}));
  EXPECT_NE(third->track.params_hash, track.params_hash);
  EXPECT_EQ(written(job.mono()), mono_time);
  const auto read_back_vad = vx_acoustic::arrays::read(job.acoustic("vad.vxf"));
  ASSERT_TRUE(read_back_vad);
  EXPECT_EQ(read_back_vad->values, streamed_vad->values);

  // Without its FLAC the extraction runs again; a damaged frame index is rebuilt.
  fs::remove(job.analysis_flac());
  std::ofstream(job.frame_index()) << "damaged";
  auto fourth =
      vx_jobs::analyze::analyze(tools(), video.path, dir / "cache", tuned, kModel, nullptr);
  ASSERT_TRUE(fourth) << fourth.error().message();
  EXPECT_EQ(steps(*fourth), (std::vector<std::string_view>{"probe", "extract"}));
  EXPECT_EQ(fourth->media.video->frame_pts_index, first->media.video->frame_pts_index);
}

TEST(AnalysisStage, APictureWithoutSoundIsAnalysedAgainstSilence) {
  fx::TempDir dir;
  fx::must_run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                "color=c=blue:s=160x90:r=25:d=3", "-c:v", "libx264", "-preset", "ultrafast",
                (dir / "mute.mp4").string()});
  vx_core::log::Capture logs("info");
  auto a = vx_jobs::analyze::analyze(tools(), dir / "mute.mp4", dir / "cache",
                                     vx_core::profile::Profile::default_profile(), kModel, nullptr);
  ASSERT_TRUE(a) << a.error().message();
  auto report = vx_core::files::load_json<ExtractReport>(a->dir.extract_json());
  ASSERT_TRUE(report);
  EXPECT_EQ(report->audio_index, 4294967295u);
  auto records = logs.records();
  EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const auto& r) {
    return r.message == "no audio track: silence stands in";
  }));
  EXPECT_TRUE(std::find(a->warnings.begin(), a->warnings.end(),
                        "VAD found no speech in this file") != a->warnings.end());
}

TEST(AnalysisStage, CancellingDuringVoiceActivityStopsAfterTheChunk) {
  fx::TempDir dir;
  auto video = make_video(dir.path());
  vx_media::sidecar::CancelToken token;
  auto a = analyze_with_hook(
      tools(), video.path, dir / "cache", vx_core::profile::Profile::default_profile(), kModel,
      &token,
      [&](std::string_view stage, double f) {
        if (stage == "acoustic" && f > 0.05) token.cancel();
      },
      [](const vx_jobs::cache::JobDir&, std::uint32_t) {});
  ASSERT_FALSE(a);
  EXPECT_TRUE(a.error().message().starts_with("[acoustic] ")) << a.error().message();
  EXPECT_TRUE(a.error().message().ends_with("extract/mono.vxf: cancelled")) << a.error().message();
}

TEST(AnalysisStage, ErrorTexts) {
  EXPECT_EQ(JobError(JobError::Failed{"/v.mp4", "no audio stream and no picture: nothing to edit",
                                      "probing"})
                .message(),
            "[probing] /v.mp4: no audio stream and no picture: nothing to edit");
  EXPECT_EQ(JobError(JobError::Io{"/c/jobs/k/probe", "probing", "creating cache dir",
                                  std::make_error_code(std::errc::permission_denied)})
                .message(),
            "[probing] /c/jobs/k/probe: creating cache dir: Permission denied");
  auto missing =
      vx_jobs::analyze::analyze(tools(), "/nonexistent/video.mp4", "/tmp",
                                vx_core::profile::Profile::default_profile(), kModel, nullptr);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().get_if<vx_media::MediaError>(), nullptr);
}

}  // namespace analysis_test
