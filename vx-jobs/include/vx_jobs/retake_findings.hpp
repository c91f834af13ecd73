#pragma once
// One retake finding at a time turned into what planning works with: a cut
// request for a range the decision cuts, a considered cut for a range or a
// flagged line the edit kept, and a possible retake for a flagged line whose
// words all stay. Which findings are turned, and in which order, is the
// callers' choice.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vx_core/schema/plan.hpp"
#include "vx_core/schema/transcript.hpp"
#include "vx_jobs/retake_requests.hpp"
#include "vx_plan/planner.hpp"
#include "vx_retake/result.hpp"

namespace vx_jobs::retake {

// The cut label a retake label asks for; none for `content`, which keeps.
std::optional<vx_core::schema::plan::CutLabel> cut_label_of(vx_retake::Label label);
// The rule family a considered cut is shown under.
vx_core::schema::plan::Category considered_category(vx_core::schema::plan::CutLabel label);

// What the retake module's evidence says of one range: why it is cut, and
// whether one sign alone speaks for it, so that it is only suggested.
struct Evidence {
  std::vector<std::string> lines;
  bool single_sign = false;
  friend bool operator==(const Evidence&, const Evidence&) = default;
};

// `kept` are the words no cutting range covers. None for a kept range, a
// range past the words, or one squeezed to nothing by kept speech around it.
std::optional<vx_plan::planner::CutRequest> range_request(
    std::span<const vx_core::schema::transcript::Word> words, std::span<const WordRef> kept,
    vx_retake::Source source, const vx_retake::Range& range, Evidence evidence);

// A cut the built-in rules proposed and the AI edit kept.
std::optional<vx_core::schema::plan::Considered> range_considered(
    std::span<const vx_core::schema::transcript::Word> words, const vx_retake::Range& range);

inline constexpr std::string_view kLongCutNoLaterTake = "kept: a long cut with no later take";

// A line the edit flagged and kept.
std::optional<vx_core::schema::plan::Considered> flagged_considered(
    std::span<const vx_core::schema::transcript::Word> words, const vx_retake::Flagged& line);

struct PossibleRetake {
  std::string text;
  std::string note;
  std::string kind;
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  friend bool operator==(const PossibleRetake&, const PossibleRetake&) = default;
};

// `position` maps word numbers to their place in `words`; `kept` has one flag
// per place. None unless every word of the line stays.
std::optional<PossibleRetake> flagged_possible_retake(
    std::span<const vx_core::schema::transcript::Word> words,
    const std::map<std::uint32_t, std::size_t>& position, std::span<const bool> kept,
    const vx_retake::Flagged& line);

}  // namespace vx_jobs::retake
