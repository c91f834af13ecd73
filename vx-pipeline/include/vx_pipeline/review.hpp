#pragma once
// What the review reads back from a job folder: the analysis bundle, and raw
// stretches of the mono analysis audio and whole acoustic arrays as byte
// bodies for the interface. Nothing here writes; the pipeline writes these
// files by renaming finished ones into place, so a read never sees half a
// file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_core/schema/speech.hpp"
#include "vx_core/schema/transcript.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_jobs/cache.hpp"
#include "vx_plan/planner.hpp"
#include "vx_plan/verifier.hpp"

namespace vx_jobs::review {

// The analysis of a job from its folder alone: media information and speech
// track (both required), the analysis warnings (empty when they do not read).
std::expected<analyze::Analysis, analyze::JobError> load_cached(const cache::JobDir& job);

// The fields of an array file's 40-byte header that the review uses.
struct Header {
  std::uint64_t count = 0;  // values per channel
  std::uint32_t channels = 0;
  std::int64_t period_num = 0;
  std::uint64_t period_den = 0;
  friend bool operator==(const Header&, const Header&) = default;
};

// Reads the header without examining its tag.
std::expected<Header, analyze::JobError> read_header(const std::filesystem::path& file);

// Little-endian 32-bit float samples [start, end) of the mono analysis audio,
// clamped to the array and to 120 seconds from start.
std::expected<std::string, analyze::JobError> pcm_bytes(const cache::JobDir& job,
                                                        std::uint64_t start, std::uint64_t end);

// The whole acoustic array file of that name, header included. The names are
// "hf", "rms", "vad", "flux", "peaks", "vad_gate" and "flatness", exactly.
std::expected<std::string, analyze::JobError> array_bytes(const cache::JobDir& job,
                                                          std::string_view name);

// A short audition of one seam: `context` samples either side of the keep
// before it (out point `left_out`) and the keep after it (in point
// `right_in`), joined with the seam's crossfade and the plan's gains as the
// edit plays it, without the fades at the ends.
std::expected<std::string, analyze::JobError> audition_pcm(
    const cache::JobDir& job, std::int64_t left_out, std::int64_t right_in, std::int64_t context,
    std::uint32_t crossfade, std::span<const vx_core::schema::plan::GainSpan> gains,
    const vx_core::profile::AudioParams& params);

// When the first audio stream starts, in seconds; 0 without audio or when the
// time does not convert.
double audio_start_s(const analyze::Analysis& analysis);
// Where the video's first frame lies on the audio's sample axis; none without
// video and audio or when it does not fit.
std::optional<std::int64_t> av_origin_samples(const analyze::Analysis& analysis);

// What the review's verifier summary is made from: nothing, keeps the caller
// gives, keeps cut at the pauses of the speech track, or the planner's result.
struct NoKeeps {};
struct GivenKeeps {
  std::vector<vx_plan::verifier::AudioKeep> keeps;
};
struct NaiveKeeps {
  std::uint32_t pause_ms = 0;
};
struct PlanKeeps {
  std::reference_wrapper<const vx_plan::planner::Planned> planned;
};
using KeepSource = std::variant<NoKeeps, GivenKeeps, NaiveKeeps, PlanKeeps>;
// "none", "given", "naive" or "plan".
std::string_view label(const KeepSource& source);

// Keeps in order, not overlapping, each inside [0, total) and not empty.
std::expected<void, analyze::JobError> check_keeps(
    std::span<const vx_plan::verifier::AudioKeep> keeps, std::int64_t total,
    const std::filesystem::path& job_folder);
// Everything from 0 to `total`, cut at each pause of at least `pause_ms`
// between speech regions; the head and the tail stay.
std::vector<vx_plan::verifier::AudioKeep> naive_keeps(
    std::span<const vx_core::schema::speech::Region> regions, std::uint32_t source_rate,
    std::uint32_t pause_ms, std::int64_t total);

// Everything the review screen draws the edit over: media, speech track,
// array sizes, the verifier summary of the keeps, the words and the vision
// track. Reads the job folder only.
std::expected<vx_core::json::Value, analyze::JobError> session_json(
    const analyze::Analysis& analysis, const KeepSource& source,
    const vx_core::profile::Profile& profile);

// Pieces of the review session.
std::vector<std::reference_wrapper<const vx_core::schema::speech::Region>> speech_regions(
    std::span<const vx_core::schema::speech::Region> regions);
std::vector<std::pair<std::int64_t, std::int64_t>> keep_pairs(
    std::span<const vx_core::schema::plan::Keep> keeps);
// The session's "words": text, start, end, heard (how many recognisers),
// filler, unrefined and aligned ([start, end] or null).
vx_core::json::Value words_json(std::span<const vx_core::schema::transcript::Word> words);
// Four little-endian bytes of a 32-bit float per sample.
std::string samples_to_bytes(std::span<const float> samples);

}  // namespace vx_jobs::review
