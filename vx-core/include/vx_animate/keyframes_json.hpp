#pragma once
// The names of the keyframe easings.

#include "vx_animate/keyframes.hpp"
#include "vx_core/record.hpp"

namespace vx_animate::keyframes {
const vx_core::record::Kind& describe(vx_core::record::Of<KeyEase>);
}  // namespace vx_animate::keyframes
