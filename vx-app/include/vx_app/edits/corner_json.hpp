#pragma once
// The saved corner geometry record.

#include "vx_app/edits/corner.hpp"
#include "vx_core/record.hpp"

namespace vx_app::corner {
const vx_core::record::Kind& describe(vx_core::record::Of<Side>);
const vx_core::record::Kind& describe(vx_core::record::Of<SavedGeometry>);
}  // namespace vx_app::corner
