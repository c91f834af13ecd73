#pragma once
// The owner's editorial decisions enforced over keep/cut ranges by
// relabelling words: an opening "okay"/"so" before the first kept line, the
// cut copy of a stuttered word, callbacks wrongly cut as retakes, visual cuts
// with no vision event, and which copy of a repeated call to action stays.

#include <span>
#include <string_view>
#include <vector>

#include "vx_retake/result.hpp"
#include "vx_retake/word_view.hpp"

namespace vx_retake::policy {

inline constexpr std::string_view kVersion = "policy-v4";
inline constexpr std::string_view kOff = "no-policy";

// `trim_opening` cuts an opening "okay"/"so" even when no pause follows it.
std::vector<Range> apply(std::span<const WordView> words, std::span<const Range> ranges,
                         bool trim_opening);

}  // namespace vx_retake::policy
