#pragma once
// The names of the layer and item kinds; `Transform`, which refuses keys it
// does not know, reads "rotation_deg" as 0 when absent and writes it always,
// "cover" only when set. `KeyRef` refuses unknown keys too.

#include "vx_core/record.hpp"
#include "vx_jobs/layers.hpp"

namespace vx_jobs::layers {
const vx_core::record::Kind& describe(vx_core::record::Of<Kind>);
const vx_core::record::Kind& describe(vx_core::record::Of<ItemKind>);
const vx_core::record::Kind& describe(vx_core::record::Of<Transform>);
const vx_core::record::Kind& describe(vx_core::record::Of<KeyRef>);
}  // namespace vx_jobs::layers
