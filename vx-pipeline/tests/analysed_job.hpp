#pragma once
// One spoken video for the whole test program, analysed for real into a
// fresh cache per test, with a transcript of one word per spoken stretch.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <expected>
#include <filesystem>

#include "speech_fixture.hpp"
#include "vx_acoustic/vad.hpp"
#include "vx_core/profile.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_pipeline/retake_stage.hpp"
#include "vx_pipeline/review.hpp"
#include "vx_jobs/transcribe.hpp"
#include "vx_test/made_once.hpp"

namespace analysed_job {

namespace fx = vx_acoustic::testing;

// The video analysed as the analysis stage does it, into `cache`.
inline std::expected<vx_jobs::analyze::Analysis, vx_jobs::analyze::JobError> analysed(
    const std::filesystem::path& video, const std::filesystem::path& cache) {
  return vx_jobs::analyze::analyze(*vx_media::sidecar::Sidecar::locate(), video, cache,
                                   vx_core::profile::Profile::default_profile(),
                                   vx_acoustic::vad::SileroVad::find(), nullptr);
}

// The video, analysed once for the whole program. Speaking, encoding and
// analysing it take seconds, and every test runs in a process of its own:
// each process copies the folder the first one made and analyses its copy
// again, which finds all but the probe already done.
struct Video {
  fx::TempDir dir;
  fx::Clip clip;
  std::filesystem::path path = dir / "talk.mp4";
  std::filesystem::path job_folder;
  explicit Video(fx::Length length = fx::Length::Full) {
    const auto made = vx_test::made_once(
        "analysed-" + fx::talk_name(length), [length](const std::filesystem::path& into) {
          const auto talk = fx::shared_talk_folder(length);
          if (!talk) return false;
          std::filesystem::copy(*talk, into, std::filesystem::copy_options::recursive);
          auto a = analysed(into / "talk.mp4", into / "cache");
          if (!a) ADD_FAILURE() << a.error().message();
          return a.has_value();
        });
    if (!made) std::abort();
    std::filesystem::copy(*made, dir.path(), std::filesystem::copy_options::recursive);
    clip = fx::read_talk_clip(dir.path());
    auto a = analysed(path, dir / "cache");
    if (!a) {
      ADD_FAILURE() << a.error().message();
      std::abort();
    }
    job_folder = a->dir.path();
  }
  // The spoken stretches without the synthesiser's own silence at their ends.
  std::vector<fx::Span> sounding() const {
    std::vector<fx::Span> out;
    for (auto s : clip.speech) {
      while (s.start < s.end && std::abs(clip.samples[s.start]) < 0.01f) ++s.start;
      while (s.end > s.start && std::abs(clip.samples[s.end - 1]) < 0.01f) --s.end;
      out.push_back(s);
    }
    return out;
  }
};

inline const Video& video() {
  static const Video v;
  return v;
}

// The short clip's video (see fx::Length), for tests that render the whole
// of it.
inline const Video& short_video() {
  static const Video v(fx::Length::Short);
  return v;
}

// The tiny clip's video, for tests that render the whole of it and need no
// more than two kept stretches.
inline const Video& tiny_video() {
  static const Video v(fx::Length::Tiny);
  return v;
}

// A job folder of its own per test, copied from the one analysis and read
// back as the review reads it.
struct Job {
  const Video& from;
  fx::TempDir dir;
  vx_core::profile::Profile profile = vx_core::profile::Profile::default_profile();
  vx_jobs::analyze::Analysis analysis = copied(dir, from);
  vx_jobs::transcribe::TranscriptFile transcript;

  static vx_jobs::analyze::Analysis copied(const fx::TempDir& dir, const Video& from) {
    const auto folder = dir / "jobs" / from.job_folder.filename().string();
    std::filesystem::create_directories(folder);
    std::filesystem::copy(from.job_folder, folder, std::filesystem::copy_options::recursive);
    auto a = vx_jobs::review::load_cached(vx_jobs::cache::JobDir::at(folder));
    if (!a) {
      ADD_FAILURE() << a.error().message();
      std::abort();
    }
    return std::move(*a);
  }

  explicit Job(const Video& of = video()) : from(of) {
    transcript.hash = std::string(64, 'a');
    transcript.version = std::string(vx_jobs::transcribe::kBuilderVersion);
    const auto& speech = from.clip.speech;
    for (std::uint32_t k = 0; k < speech.size(); ++k) {
      vx_core::schema::transcript::Word w;
      w.i = k;
      w.text = "word" + std::to_string(k);
      w.start = w.asr_start = vx_core::time::SampleTime{speech[k].start};
      w.end = w.asr_end = vx_core::time::SampleTime{speech[k].end};
      w.heard_by = {vx_core::schema::transcript::TranscriberId::DeepgramNova3};
      w.speaker = 0;
      transcript.transcript.words.push_back(w);
    }
    transcript.transcript.sources = {vx_core::schema::transcript::TranscriberId::DeepgramNova3};
    save();
  }
  void save() const {
    if (!vx_jobs::transcribe::save_transcript(folder(), transcript)) std::abort();
  }
  const std::filesystem::path& folder() const { return analysis.dir.path(); }

  // The job taken through the retake stage and planned, as a reviewed job
  // is exported; an empty plan (with a failure) when a stage fails.
  vx_core::schema::plan::EditPlan reviewed_plan() {
    if (auto r = vx_jobs::retake::retake_stage_with(analysis, profile, transcript, {}); !r) {
      ADD_FAILURE() << r.error().message();
      return {};
    }
    auto planned = vx_jobs::plan::plan_job(analysis, profile, 120);
    if (!planned) {
      ADD_FAILURE() << planned.error().message();
      return {};
    }
    return std::move(planned->plan);
  }
};

}  // namespace analysed_job
