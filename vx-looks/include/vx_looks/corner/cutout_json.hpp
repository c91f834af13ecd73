#pragma once
// The cut-out's description record.

#include "vx_core/record.hpp"
#include "vx_looks/corner/cutout.hpp"

namespace vx_jobs::corner::cutout {
const vx_core::record::Kind& describe(vx_core::record::Of<Cut>);
}  // namespace vx_jobs::corner::cutout
