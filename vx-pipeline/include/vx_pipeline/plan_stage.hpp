#pragma once
// The plan stage: a job's edit plan on its frame grid, planned from its
// transcript, retake decisions and the user's edits, stored under a key made
// of all of them, and pinned to the planner and editing profile it was first
// made with so that a reviewed plan stays as it was.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/profile.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_jobs/edits.hpp"
#include "vx_jobs/plan.hpp"
#include "vx_jobs/plan_inputs.hpp"
#include "vx_jobs/retake.hpp"
#include "vx_jobs/transcribe.hpp"
#include "vx_media/index.hpp"
#include "vx_plan/planner.hpp"

namespace vx_jobs::plan {

using analyze::Analysis;
using analyze::JobError;
using transcribe::TranscriptFile;
using vx_core::profile::Profile;
using vx_plan::planner::Planned;

inline constexpr std::string_view kPlannerVersion = vx_plan::planner::kPlannerTag;

// The versions a job would be pinned to now.
Pin current_pin(const Profile& profile);

// BLAKE3 of the pin's profile hash, the pacing (four bytes, little-endian)
// and the planner tag, then of that digest's text and the input text.
std::string plan_key(const Pin& pin, std::uint32_t pacing_ms, std::string_view input);

std::filesystem::path plan_path(const Analysis& analysis, std::string_view key);
std::expected<TranscriptFile, JobError> transcript_of(const Analysis& analysis);
std::expected<retake::RetakeFile, JobError> retake_of(const Analysis& analysis);

std::optional<Pin> pin_of(const Analysis& analysis);
void unpin(const Analysis& analysis);
// Why the job's pinned plan is out of date; none when it is not pinned or
// pinned to the current versions.
std::optional<std::string> planner_stale(const Analysis& analysis, const Profile& profile);

std::expected<Planned, JobError> plan_job(const Analysis& analysis, const Profile& profile,
                                          std::uint32_t pacing_ms);
std::expected<Planned, JobError> plan_job_with(const Analysis& analysis, const Profile& profile,
                                               std::uint32_t pacing_ms,
                                               const edits::PlanEdits& edits);
std::expected<std::string, JobError> plan_key_now(const Analysis& analysis, const Profile& profile,
                                                  std::uint32_t pacing_ms);
// Marks one seam approved (or not) and stores the plan under its key.
std::expected<Planned, JobError> approve_seam(const Analysis& analysis, const Profile& profile,
                                              std::uint32_t pacing_ms, std::size_t seam,
                                              bool approved);
std::expected<vx_media::index::FrameIndex, JobError> frame_index(const Analysis& analysis);

// A plan made afresh, without the cache.
std::expected<Planned, JobError> plan_fresh(const Analysis& analysis, const Profile& profile,
                                            std::uint32_t pacing_ms,
                                            const TranscriptFile& transcript,
                                            const retake::RetakeFile& retake,
                                            const edits::PlanEdits& edits);

// What the planner is given besides the analysis' own arrays.
struct PlanRequest {
  std::vector<vx_plan::planner::Word> words;
  std::vector<vx_plan::planner::CutRequest> requests;
  std::vector<SampleSpan> keep;      // ranges no automatic cut may take
  std::vector<std::int64_t> pinned;  // cut edges that stay where they are
  std::vector<std::int64_t> exact;   // edges the user placed by hand
  bool protect_islands = true;
};
std::expected<Planned, JobError> plan_with_edits(const Analysis& analysis, const Profile& profile,
                                                 std::uint32_t pacing_ms, PlanRequest request);

// Lists kept one entry per keep, carried along when the user's order moves
// the keeps: entry i becomes the entry at order[i]. A list of another length
// stays as it is (the keeps before verification can be more or fewer).
void reorder_records(std::vector<vx_plan::verifier::KeepReport>& list,
                     std::span<const std::size_t> order);
void reorder_spans(std::vector<std::pair<std::int64_t, std::int64_t>>& list,
                   std::span<const std::size_t> order);

// The video's frame grid: sorted frame timestamps, the end timestamp, the
// time base and the frame rate; none for a file without video.
struct FrameGrid {
  std::vector<std::int64_t> pts;
  std::int64_t end_pts = 0;
  vx_core::rational::Rational time_base;
  vx_core::rational::Rational fps;
};
std::expected<std::optional<FrameGrid>, JobError> video_frames(const Analysis& analysis);

}  // namespace vx_jobs::plan
