#pragma once
// The value tree of an evaluated state: every key always written, a state
// that is none as null.

#include "vx_animate/state.hpp"
#include "vx_core/record.hpp"

namespace vx_animate {
const vx_core::record::Kind& describe(vx_core::record::Of<ClipShape>);
const vx_core::record::Kind& describe(vx_core::record::Of<ClipState>);
const vx_core::record::Kind& describe(vx_core::record::Of<GlitchState>);
const vx_core::record::Kind& describe(vx_core::record::Of<AnimState>);
}  // namespace vx_animate
