#pragma once
// The corner backgrounds' records and their edit operation.

#include "vx_core/record.hpp"
#include "vx_looks/corner/backgrounds.hpp"

namespace vx_jobs::corner::backgrounds {
const vx_core::record::Kind& describe(vx_core::record::Of<Background>);
const vx_core::record::Kind& describe(vx_core::record::Of<Saved>);
const vx_core::record::Kind& describe(vx_core::record::Of<EditOp>);
}  // namespace vx_jobs::corner::backgrounds
