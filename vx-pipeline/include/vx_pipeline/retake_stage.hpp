#pragma once
// The retake stage: a transcribed job gets its retake decisions from the AI
// relay, the AI client or the built-in rules, keyed by everything the
// decision depends on so that it is reused while nothing changed; and why a
// stored decision is out of date.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vx_core/profile.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_core/schema/transcript.hpp"
#include "vx_jobs/cache.hpp"
#include "vx_jobs/retake.hpp"
#include "vx_jobs/transcribe.hpp"
#include "vx_jobs/visual.hpp"
#include "vx_retake/client.hpp"
#include "vx_retake/result.hpp"
#include "vx_retake/word_view.hpp"

namespace vx_jobs::retake {

using transcribe::TranscriptFile;

// The maker's AI relay, as the application core reaches it.
class RemoteAi {
 public:
  virtual ~RemoteAi() = default;
  virtual std::expected<vx_retake::RetakeResult, std::string> cut(
      std::span<const vx_retake::WordView> words, bool trim_opening_okay) = 0;
};

// The visual stage's stored result for this job: its key and track.
using VisualStep = std::function<std::expected<visual::VisualFile, analyze::JobError>()>;

struct RetakeSetup {
  const vx_retake::client::AiContext* ai = nullptr;  // none: no AI client
  RemoteAi* relay = nullptr;
  std::optional<std::string> no_ai_reason;  // why AI is unavailable ("local-only mode")
  // Runs or reloads the visual stage; unset: no visual analysis.
  VisualStep visual;
  std::function<void(std::string_view stage, double fraction)> progress;
};

// "retake/result.json" of the job.
std::filesystem::path retake_path(const analyze::Analysis& analysis);
std::optional<RetakeFile> load_retake(const analyze::Analysis& analysis);

// The versions text of the decision pipeline for this profile.
std::string versions_for(const vx_core::profile::Profile& profile);

// The key of a decision: the transcript's and the visual result's keys, the
// prompt and its digests, the rule tags, the switches, and the AI model and
// effort ("rules" and nothing without AI).
std::string result_key(std::string_view transcript_hash, std::string_view visual_hash,
                       const vx_core::profile::Profile& profile,
                       const vx_retake::client::AiContext* ai);

// Each word's loudness and voicing from the job's arrays: the RMS envelope
// and the mono audio at the source rate (not the 16 kHz analysis audio, whose
// sample positions are not the word times). An array that does not read
// counts as missing: without the envelope nothing is measured, without the
// audio only the loudness.
void measure_voice(std::span<vx_retake::WordView> words,
                   const vx_core::schema::transcript::Transcript& transcript,
                   const cache::JobDir& dir);

std::expected<vx_retake::RetakeResult, analyze::JobError> retake_stage_with(
    const analyze::Analysis& analysis, const vx_core::profile::Profile& profile,
    const TranscriptFile& transcript, const RetakeSetup& setup);

// Why the stored transcript or decisions under `job_folder` no longer fit
// this build and profile; none when both are current.
std::optional<std::string> stale_reason_in(const std::filesystem::path& job_folder,
                                           const vx_core::profile::Profile& profile);

}  // namespace vx_jobs::retake
