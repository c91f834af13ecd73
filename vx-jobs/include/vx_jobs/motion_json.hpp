#pragma once
// The names of the motion-zoom choices.

#include "vx_core/record.hpp"
#include "vx_jobs/motion.hpp"

namespace vx_jobs::motion {
const vx_core::record::Kind& describe(vx_core::record::Of<Strength>);
const vx_core::record::Kind& describe(vx_core::record::Of<Kind>);
const vx_core::record::Kind& describe(vx_core::record::Of<Ease>);
}  // namespace vx_jobs::motion
