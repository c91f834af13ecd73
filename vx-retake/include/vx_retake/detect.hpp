#pragma once
// The one entry point of retake detection: the numbered words of a recording
// in, one `RetakeResult` out. The AI service decides window by window when a
// client is given; the built-in rules decide otherwise, and wherever the AI
// road fails. It never fails itself: what went wrong is in the warnings.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "vx_retake/client.hpp"
#include "vx_retake/result.hpp"
#include "vx_retake/word_view.hpp"

namespace vx_retake {

struct DetectOptions {
  bool editing_rules = false;  // the "editing_rules" prompt instead of "stack"
  bool guard = false;          // flag clips that would be mostly cut
  bool short_answer = false;   // the short answer budget of clip cutting
  // Absent: no editorial policy pass; present: run it, with this as its
  // switch that cuts an opening "okay" even when no pause follows it.
  std::optional<bool> policy;
};

RetakeResult detect(std::span<const WordView> words, const client::AiContext* client,
                    const std::optional<std::filesystem::path>& recorded, DetectOptions options);

// The ranges in the stack prompt's labels: roll and visual cuts kept, false
// starts as stumbles, repeated calls to action as retakes; neighbours that
// now agree are joined.
std::vector<Range> to_stack_labels(std::span<const Range> ranges);

// (first word, last word, percent cut) of every clip of which more than 60%
// of the words are cut, in ascending clip number.
std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> over_cut_clips(
    std::span<const WordView> words, std::span<const Range> ranges);

}  // namespace vx_retake
