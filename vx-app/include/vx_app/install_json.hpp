#pragma once
// The install state as the interface gets it: {"needsMove", "from",
// "existing": {"version"} or null}, written directly.

#include "vx_app/install.hpp"
#include "vx_core/record.hpp"

namespace vx_app::install {
const vx_core::record::Kind& describe(vx_core::record::Of<InstalledCopy>);
const vx_core::record::Kind& describe(vx_core::record::Of<InstallState>);
}  // namespace vx_app::install
