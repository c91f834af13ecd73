#pragma once
// The JSON forms of the reel records: the plan's refuse unknown keys, the
// timeline's (a cache) skip them.

#include "vx_core/record.hpp"
#include "vx_looks/reel.hpp"

namespace vx_jobs::reel {
const vx_core::record::Kind& describe(vx_core::record::Of<Moment>);
const vx_core::record::Kind& describe(vx_core::record::Of<ChipPlan>);
const vx_core::record::Kind& describe(vx_core::record::Of<Item>);
const vx_core::record::Kind& describe(vx_core::record::Of<Scene>);
const vx_core::record::Kind& describe(vx_core::record::Of<Plan>);
const vx_core::record::Kind& describe(vx_core::record::Of<BehindWord>);
const vx_core::record::Kind& describe(vx_core::record::Of<ChipT>);
const vx_core::record::Kind& describe(vx_core::record::Of<ItemT>);
const vx_core::record::Kind& describe(vx_core::record::Of<SceneT>);
const vx_core::record::Kind& describe(vx_core::record::Of<Timeline>);
}  // namespace vx_jobs::reel
