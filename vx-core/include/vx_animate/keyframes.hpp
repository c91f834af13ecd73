#pragma once
// Keyframe tracks of one numeric property: how a key eases on to the next.

#include <cstdint>

namespace vx_animate::keyframes {

enum class KeyEase : std::uint8_t { Linear, EaseIn, EaseOut, EaseInOut, Hold };

}  // namespace vx_animate::keyframes
