#pragma once
// The speaker layer's records.

#include "vx_core/record.hpp"
#include "vx_looks/corner/layer.hpp"

namespace vx_jobs::corner::layer {
const vx_core::record::Kind& describe(vx_core::record::Of<Face>);
const vx_core::record::Kind& describe(vx_core::record::Of<Xf>);
}  // namespace vx_jobs::corner::layer
