#pragma once
// The one way the review editor changes a job's edit: apply a plan patch (or
// move through the undo history), save the edits, plan again, check that the
// planner did what the user asked and, where it did not, force a tight cut;
// then record the correction.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_core/profile.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_jobs/cache.hpp"
#include "vx_jobs/corrections.hpp"
#include "vx_jobs/plan_patch.hpp"
#include "vx_jobs/real_corpus.hpp"
#include "vx_plan/planner.hpp"

namespace vx_jobs::edits {

using analyze::JobError;
using vx_plan::planner::Planned;

// What the correction record of an edit reads of the job.
struct RetakeRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::string label;  // "content", "retake", ...
};
struct CorrectionSource {
  std::string media_blake3;
  std::string clip;  // the media file's name
  std::vector<WordSpan> spans;
  std::vector<std::string> texts;  // one per word
  std::optional<std::vector<RetakeRange>> retake;
  std::optional<std::string> retake_source;  // "llm" or "rules"
  real_corpus::Versions versions;
};

// The correction record of a patch against the plan before it; none for
// patches that change no cut and for what cannot be described.
std::optional<corrections::Correction> correction_for(const CorrectionSource& source,
                                                      const vx_core::schema::plan::EditPlan& before,
                                                      const PlanPatch& patch);

// The job as an edit sees it: its review folder, its planning stage and what
// the checks listen to.
struct EditJob {
  std::filesystem::path review_dir;
  // Plans with the given edits (cached under their hash).
  std::function<std::expected<Planned, JobError>(const PlanEdits&)> plan_with_edits;
  // Plans with the stored edits and writes the job's plan.
  std::function<std::expected<Planned, JobError>()> plan_job;
  // Source samples, from the mono audio array's header.
  std::function<std::expected<std::int64_t, JobError>()> media_len;
  std::function<std::optional<LevelTrack>()> level_track;
  std::vector<WordSpan> words;
  std::vector<std::string> texts;
  double lo_db = 0;  // the speech track's quiet level
  std::function<CorrectionSource()> correction_source;
  // The layers document as a value, and putting one back; both may be unset.
  std::function<std::optional<vx_core::json::Value>()> layers_now;
  std::function<void(const vx_core::json::Value&)> restore_layers;
};

struct PatchOutcome {
  std::optional<corrections::Correction> correction;
  Planned plan;
  std::optional<std::string> message;
  std::optional<std::uint32_t> focus;  // the word an exact trim lands in
};

std::expected<PatchOutcome, JobError> update_plan(
    const EditJob& job, const vx_core::profile::Profile& profile, std::uint32_t pause_ms,
    const PlanPatch& patch, const std::optional<std::filesystem::path>& corrections_log);

struct LongPause {
  std::optional<std::uint32_t> before;
  std::optional<std::uint32_t> after;
  std::int64_t a_in = 0;
  std::int64_t a_out = 0;
  std::uint32_t ms = 0;
  friend bool operator==(const LongPause&, const LongPause&) = default;
};
// The pauses inside keeps longer than twice the pause setting (400 ms at least).
std::vector<LongPause> long_pauses(const vx_core::schema::plan::EditPlan& plan,
                                   std::span<const WordSpan> words, std::uint32_t pause_ms);
std::string pause_kept_because(const vx_core::schema::plan::EditPlan& plan,
                               std::span<const std::string> texts, const LongPause& pause);
// Source start and end in seconds of every tight cut the new plan has and the
// old one had not.
std::vector<double> new_tight_cuts(const vx_core::schema::plan::EditPlan& before,
                                   const vx_core::schema::plan::EditPlan& after);
// "1:15.50"
std::string clock_text(double seconds);

// The job's transcript words as spans, with their texts; none without a
// transcript.
struct JobWords {
  std::vector<WordSpan> spans;
  std::vector<std::string> texts;
};
JobWords job_words(const cache::JobDir& job);
// The job's RMS levels ("rms.vxf" of the acoustic stage) at the speech
// track's hop (at least 1); none when the file cannot be read.
std::optional<LevelTrack> level_track(const cache::JobDir& job, std::uint32_t hop);

}  // namespace vx_jobs::edits
