#pragma once
// What retake detection decided about a range of the recording, and who
// decided it. `Label` has "content" where the plan's cut labels have "pause"
// and "manual"; `Source` has no "user".

#include <cstdint>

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

}  // namespace vx_retake
