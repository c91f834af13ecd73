#pragma once
// The planner's phases and the values they share within one planning run.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "vx_plan/planner.hpp"

namespace vx_plan::planner::steps {

// Fixed for one run: the parameters in effect, the grid and its bounds, and
// the spans that every phase measures against.
struct Setup {
  const PlanInputs& in;
  const vx_core::profile::Profile& profile;
  vx_core::profile::PlannerParams pp;  // tightened for a short pause cap
  std::uint32_t rate = 1;
  grid::PlanGrid grid;
  grid::Bounds bounds;
  bool conservative = false;
  std::uint32_t conservative_pad_ms = 0;
  std::int64_t min_cut = 0;  // samples
  std::int64_t margin = 0;   // protect margin, samples
  std::vector<Range> protect;
  std::vector<Range> speech;  // speech regions and protected spans, merged
  std::vector<std::string> warnings;

  std::int64_t ms(std::uint64_t millis) const {
    return static_cast<std::int64_t>(static_cast<vx_core::i128>(rate) * millis / 1000);
  }
  // A pad in milliseconds after the pause-cap rule.
  std::uint64_t pad_ms(std::uint32_t base) const;
  bool inside_protect(std::int64_t x) const;
  bool inside_speech(std::int64_t x) const;
  // End of the last speech span ending at or before x; start of the first
  // starting at or after x.
  std::optional<std::int64_t> speech_end_before(std::int64_t x) const;
  std::optional<std::int64_t> speech_start_after(std::int64_t x) const;
};

struct Candidates {
  std::vector<PlannedCut> cuts;
  std::vector<Range> outside;  // outside-clip ranges inside the bounds
  std::vector<PlannedCut> outside_cuts;
  std::vector<PlannedCut> other_cuts;
  // The retake and off-camera cuts as asked, before the pauses around them
  // join them: the speech an extended keep edge must not enter.
  std::vector<Range> no_enter;
};

struct Snapped {
  std::vector<Range> keeps;
  std::vector<std::int64_t> pinned_edges;  // snapped, in keep order
};

struct Rounds {
  std::vector<Range> keeps;
  std::vector<verifier::KeepReport> reports;
};

Candidates candidate_cuts(Setup& s);
std::expected<Snapped, PlanError> snap_keeps(const Setup& s, std::span<const PlannedCut> cuts);
Rounds verify_rounds(const Setup& s, std::span<const Range> no_enter, const Snapped& snapped);
std::expected<Planned, PlanError> assemble(Setup& s, const Candidates& c, const Snapped& snapped,
                                           Rounds rounds);

// Merges sorted ranges that touch or overlap.
void merge_touching(std::vector<Range>& ranges);
bool overlaps(Range a, Range b);

}  // namespace vx_plan::planner::steps
