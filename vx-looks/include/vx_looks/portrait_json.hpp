#pragma once
// The portrait effect's records.

#include "vx_core/record.hpp"
#include "vx_looks/portrait.hpp"

namespace vx_jobs::portrait {
const vx_core::record::Kind& describe(vx_core::record::Of<Setting>);
const vx_core::record::Kind& describe(vx_core::record::Of<Made>);
}  // namespace vx_jobs::portrait
