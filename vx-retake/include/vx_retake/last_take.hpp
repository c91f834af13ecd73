#pragma once
// Three owner rules enforced over decided ranges: a finished sentence is
// never cut partway (unless the AI's take lines call the cut an earlier
// attempt, or the speaker redoes it at once), only the main on-camera speaker
// is kept, and a muttered fragment standing alone is not a delivered line.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_retake/result.hpp"
#include "vx_retake/word_view.hpp"

namespace vx_retake::last_take {

inline constexpr std::string_view kVersion = "last-take-v20";

struct Enforced {
  std::vector<Range> ranges;
  std::vector<std::string> notes;  // one line per change
  std::vector<Flagged> flagged;
};

Enforced enforce_with_takes(std::span<const WordView> words, std::span<const Range> ranges,
                            std::span<const TakeLine> takes);

}  // namespace vx_retake::last_take
