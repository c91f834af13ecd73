#pragma once
// The names of the layer and item kinds.

#include "vx_core/record.hpp"
#include "vx_jobs/layers.hpp"

namespace vx_jobs::layers {
const vx_core::record::Kind& describe(vx_core::record::Of<Kind>);
const vx_core::record::Kind& describe(vx_core::record::Of<ItemKind>);
}  // namespace vx_jobs::layers
