#pragma once
// What retake detection decided about a range of the recording, and who
// decided it. `Label` has "content" where the plan's cut labels have "pause"
// and "manual"; `Source` has no "user".

#include <array>
#include <cstdint>
#include <string_view>

namespace vx_retake {

enum class Source : std::uint8_t { Llm, Rules };
enum class Label : std::uint8_t {
  Content,
  Retake,
  Stumble,
  Filler,
  OffCamera,
  Reaction,
  FalseStart,
  RepeatedCta,
  PreRoll,
  PostRoll,
  Visual,
  Tighten,
  OutsideClip
};

// The JSON name of a label ("off_camera"), as notes and messages spell it.
constexpr std::string_view label_name(Label label) {
  constexpr std::array<std::string_view, 13> kNames = {
      "content",      "retake",   "stumble",   "filler", "off_camera", "reaction",    "false_start",
      "repeated_cta", "pre_roll", "post_roll", "visual", "tighten",    "outside_clip"};
  return kNames[static_cast<std::size_t>(label)];
}

// The label as the interface names it ("False start"), for notes a person
// reads.
constexpr std::string_view label_shown(Label label) {
  constexpr std::array<std::string_view, 13> kShown = {"Content",
                                                       "Retake",
                                                       "Stumble",
                                                       "Filler",
                                                       "Off camera",
                                                       "Reaction",
                                                       "False start",
                                                       "Repeated CTA",
                                                       "Pre-roll",
                                                       "Post-roll",
                                                       "Visual interruption",
                                                       "Tightened",
                                                       "Outside the clip"};
  return kShown[static_cast<std::size_t>(label)];
}

}  // namespace vx_retake
