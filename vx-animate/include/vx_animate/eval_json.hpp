#pragma once
// The JSON forms of an evaluation's context and timing.

#include "vx_animate/eval.hpp"
#include "vx_core/record.hpp"

namespace vx_animate {
const vx_core::record::Kind& describe(vx_core::record::Of<Geom>);
const vx_core::record::Kind& describe(vx_core::record::Of<Ctx>);
const vx_core::record::Kind& describe(vx_core::record::Of<Timing>);
}  // namespace vx_animate
