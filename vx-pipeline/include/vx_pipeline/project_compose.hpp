#pragma once
// What a project's stages take from its parts instead of working again: the
// speech track, the two recognisers' answers and the retake decisions
// composed from the parts' own, the cuts that trim each part to the edit made
// on it, and the caption lines grouped by part for per-part AI requests.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_core/schema/speech.hpp"
#include "vx_core/schema/transcript.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_pipeline/combine.hpp"
#include "vx_plan/planner.hpp"
#include "vx_retake/result.hpp"

namespace vx_jobs::project {

using analyze::Analysis;
using analyze::JobError;

// The parts of the job's combination manifest, in order; empty for a video
// that is not a project or whose manifest does not read.
std::vector<combine::Part> parts(const Analysis& job);

// The part's job folder beside the project's; none when the project's folder
// has no grandparent or the key is not a job key.
std::optional<std::filesystem::path> source_dir(const Analysis& job, std::string_view key);

// A sample of the part's source, at the part's rate, on the project's
// timeline at `rate`.
std::int64_t part_to_project(std::int64_t p, const combine::Part& part, std::uint32_t rate);

using WordPairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;  // project, part
std::expected<std::vector<std::pair<std::filesystem::path, WordPairs>>, JobError> part_words(
    const Analysis& job, const vx_core::schema::transcript::Transcript& transcript);

// None unless every part has a readable speech track.
std::optional<vx_core::schema::speech::SpeechTrack> compose_track(
    const std::filesystem::path& job_folder, const std::filesystem::path& video);

// The newest "<prefix>…json" in the folder that reads as JSON.
std::optional<vx_core::json::Value> cached_answer(const std::filesystem::path& folder,
                                                  std::string_view prefix);

std::expected<void, JobError> compose_transcribers(const Analysis& job, std::uint32_t project_rate,
                                                   std::int64_t length, std::string_view cloud_name,
                                                   std::string_view local_name);

std::expected<std::optional<vx_retake::RetakeResult>, JobError> compose_retake(
    const Analysis& job, const vx_core::schema::transcript::Transcript& transcript);

// Plans one part as its own job would be planned (its saved edits, the
// editing profile and the caller's planning option are the caller's).
using PlanPart =
    std::function<std::expected<vx_core::schema::plan::EditPlan, JobError>(const Analysis& part)>;
std::expected<std::vector<vx_plan::planner::CutRequest>, JobError> join_cuts(
    const Analysis& job, const PlanPart& plan_part);

// Caption lines by their first word's index in `words`.
std::vector<std::vector<std::size_t>> cue_groups(
    const Analysis& job, std::span<const vx_core::schema::transcript::Word> words,
    std::span<const std::size_t> cue_first_words);
std::vector<std::vector<std::size_t>> cue_runs(
    const Analysis& job, std::span<const vx_core::schema::transcript::Word> words,
    std::span<const std::size_t> cue_first_words);

// The file as one JSON value; none when missing, unreadable or not JSON.
std::optional<vx_core::json::Value> read_json_value(const std::filesystem::path& path);
// Indented, atomically, making the folder first.
std::expected<void, JobError> write_json_value(const std::filesystem::path& path,
                                               const vx_core::json::Value& value);

}  // namespace vx_jobs::project
