#pragma once
// The names of the keyframe easings and the shape of keys and tracks: open
// records; a key may leave off its easing ("ease_in_out").

#include "vx_animate/keyframes.hpp"
#include "vx_core/record.hpp"

namespace vx_animate::keyframes {
const vx_core::record::Kind& describe(vx_core::record::Of<KeyEase>);
const vx_core::record::Kind& describe(vx_core::record::Of<Key>);
const vx_core::record::Kind& describe(vx_core::record::Of<Track>);
}  // namespace vx_animate::keyframes
