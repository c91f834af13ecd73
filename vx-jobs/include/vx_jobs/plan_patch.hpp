#pragma once
// What one plan patch from the review editor does to the user's edits: the
// new edits, or a refusal (a short lower-case sentence without a full stop).
// Applying a patch only computes; files, history and re-planning belong to
// the caller.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/schema/plan.hpp"
#include "vx_core/schema/transcript.hpp"
#include "vx_jobs/edits.hpp"

namespace vx_jobs::edits {

using Range64 = std::pair<std::int64_t, std::int64_t>;

// A transcript word's timing and its span: the aligned timing when both ends
// exist and are ordered, else the timing again.
struct WordSpan {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::int64_t span_start = 0;
  std::int64_t span_end = 0;
  std::int64_t middle() const { return span_start + (span_end - span_start) / 2; }
};
std::vector<WordSpan> word_spans(const vx_core::schema::transcript::Transcript& transcript);

// The job's RMS levels, one per hop.
struct LevelTrack {
  std::vector<float> levels;
  std::int64_t hop = 1;
};

// The user cuts a patch put into `added` and into `disabled`.
struct Changes {
  std::vector<UserCut> added;
  std::vector<UserCut> switched_off;
};

struct PatchContext {
  const vx_core::schema::plan::EditPlan& plan;  // keeps in output order
  std::int64_t media_len = 0;                   // source samples
  std::span<const WordSpan> words;
  const LevelTrack* levels = nullptr;  // may be missing
};

using Patched = std::pair<PlanEdits, Changes>;
std::expected<Patched, std::string> apply_with(const PlanEdits& edits, const PatchContext& ctx,
                                               const PlanPatch& patch);

// A trim that respects words, as the elementary patch that does it.
std::expected<PlanPatch, std::string> trim_inner(const vx_core::schema::plan::EditPlan& plan,
                                                 std::span<const WordSpan> words, std::int64_t k_in,
                                                 std::int64_t k_out, Edge side, std::int64_t to,
                                                 bool gap);

// The longest gap a patch may set: an hour of output.
inline constexpr std::int64_t kMaxGapSeconds = 3600;

// Support pieces.
std::expected<void, std::string> check_cut_range(std::int64_t start, std::int64_t end,
                                                 std::int64_t length);
std::vector<Range64> range_minus(Range64 a, Range64 b);
// Cuts [a, b) out of every user cut; a pin survives only on an unchanged edge.
void subtract_range(std::vector<UserCut>& cuts, std::int64_t a, std::int64_t b);
std::optional<std::int64_t> quiet_run_after(std::int64_t hop, std::int64_t run,
                                            std::span<const float> levels, std::int64_t a,
                                            std::int64_t b, double threshold);
std::optional<std::int64_t> quiet_run_before(std::int64_t hop, std::int64_t run,
                                             std::span<const float> levels, std::int64_t a,
                                             std::int64_t b, double threshold);
// The centre of the quietest hop of [a, b], or its midpoint without levels.
std::int64_t quietest_point(const LevelTrack* levels, std::int64_t a, std::int64_t b);
// The first and last word whose middle lies in [low, high).
std::optional<std::pair<std::uint32_t, std::uint32_t>> word_range_in(
    std::span<const WordSpan> words, std::int64_t low, std::int64_t high);
// "1:05.30 in the original, 0:42.10 in the edit"
std::string kept_because_text(std::int64_t position, std::uint32_t rate,
                              std::span<const vx_core::schema::plan::Keep> keeps,
                              std::uint32_t output_rate);

}  // namespace vx_jobs::edits
