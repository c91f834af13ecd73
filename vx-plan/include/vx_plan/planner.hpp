#pragma once
// The planner: turns one video's speech regions, transcript words, cut
// requests and the user's edits into an edit plan whose keeps lie on the
// video's frame grid and whose edges the seam verifier has checked. Pure:
// reads its inputs and the profile, writes nothing, keeps no state.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vx_core/avmap.hpp"
#include "vx_core/error.hpp"
#include "vx_core/profile.hpp"
#include "vx_core/rational.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_core/schema/speech.hpp"
#include "vx_plan/grid.hpp"
#include "vx_plan/verifier.hpp"

namespace vx_plan::planner {

using grid::Range;
using vx_core::error::TimeError;
using vx_core::rational::Rational;
using vx_core::schema::plan::CutLabel;
using vx_core::schema::plan::CutOrigin;
using vx_core::schema::plan::EditPlan;
using vx_core::schema::plan::Tier;
using vx_core::schema::plan::WordRange;

// A transcript word as the planner sees it. The spans of kept words are
// protected: no keep edge may fall inside one or within the margin around it.
struct Word {
  std::optional<Range> aligned;  // only when both aligned times exist and start < end
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool kept = false;
  friend bool operator==(const Word&, const Word&) = default;
};

// A cut asked for by retake detection, the rules or the user; the planner's
// working cuts have the same fields.
struct CutRequest {
  std::vector<std::string> signals;
  std::optional<std::string> note;
  std::int64_t a_in = 0;
  std::int64_t a_out = 0;
  std::optional<WordRange> word_range;
  std::array<bool, 2> pin{};  // in-edge, out-edge
  std::optional<Tier> tier;
  CutOrigin origin = CutOrigin::Rules;
  CutLabel label = CutLabel::Pause;
  friend bool operator==(const CutRequest&, const CutRequest&) = default;
};
using PlannedCut = CutRequest;

struct PlanInputs {
  std::string media_blake3;
  vx_core::schema::speech::SpeechTrack track;
  verifier::AudioLevels levels;
  std::vector<Word> words;
  std::vector<CutRequest> requests;
  std::vector<Range> keep_ranges;    // no cut but a user's may remove these
  std::vector<std::int64_t> pinned;  // a cut edge equal to one is pinned
  std::vector<std::int64_t> exact;   // edges the user placed exactly
  std::int64_t total = 0;            // audio length in samples
  Rational video_start;
  Rational time_base = Rational::integer(1);
  std::optional<std::vector<std::int64_t>> frame_pts;
  std::int64_t end_pts = 0;
  Rational fps = Rational::integer(30);
  std::uint32_t pause_cap_ms = 0;
};

struct Planned {
  EditPlan plan;
  std::vector<verifier::KeepReport> reports;  // one per keep of the plan
  std::vector<Range> planned_keeps;           // before the verification rounds
  std::vector<std::string> warnings;
  friend bool operator==(const Planned&, const Planned&) = default;
};

class PlanError {
 public:
  static PlanError message(std::string text) { return PlanError(std::move(text)); }
  static PlanError time(TimeError e) { return PlanError(std::move(e)); }
  // "[planning] …"
  std::string text() const;
  const std::variant<std::string, TimeError>& value() const { return v_; }

 private:
  explicit PlanError(std::variant<std::string, TimeError> v) : v_(std::move(v)) {}
  std::variant<std::string, TimeError> v_;
};

std::expected<Planned, PlanError> plan(const PlanInputs& in,
                                       const vx_core::profile::Profile& profile);

// The planner's version tag. It keys every stored plan, so it changes
// whenever the same inputs would be planned differently.
inline constexpr std::string_view kPlannerTag = "planner-v17";

// The planner section with its minimums lowered for a pause cap of 40 ms or
// less; none above that.
std::optional<vx_core::profile::PlannerParams> tight_planner(
    const vx_core::profile::PlannerParams& params, std::uint32_t cap_ms);

// The planning cache key: 64 lower-case hex digits.
std::string plan_params_hash(const vx_core::profile::Profile& profile, std::uint32_t cap_ms);

// The planner's grid from the frame index, or every sample without one.
std::expected<grid::PlanGrid, PlanError> plan_grid(const PlanInputs& in);

// Every broken rule of a finished plan, in keep order; empty when sound.
std::vector<std::string> check_invariants(const EditPlan& plan, const grid::PlanGrid& grid,
                                          const vx_core::avmap::AvClock& clock);

// Every unpinned keep edge inside a kept word or its margin, in span order.
std::vector<std::string> check_protection(const EditPlan& plan, std::span<const Range> protect,
                                          std::int64_t margin, std::span<const std::int64_t> exempt,
                                          std::optional<std::int64_t> start_pts,
                                          std::optional<std::int64_t> end_pts);

}  // namespace vx_plan::planner
