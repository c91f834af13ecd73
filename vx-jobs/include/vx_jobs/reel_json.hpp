#pragma once
// The JSON forms of the reel plan's records; all refuse unknown keys.

#include "vx_core/record.hpp"
#include "vx_jobs/reel.hpp"

namespace vx_jobs::reel {
const vx_core::record::Kind& describe(vx_core::record::Of<Moment>);
const vx_core::record::Kind& describe(vx_core::record::Of<ChipPlan>);
const vx_core::record::Kind& describe(vx_core::record::Of<Item>);
const vx_core::record::Kind& describe(vx_core::record::Of<Scene>);
const vx_core::record::Kind& describe(vx_core::record::Of<Plan>);
}  // namespace vx_jobs::reel
