#pragma once
// The cached planner result and the pin as JSON: both skip keys they do not
// know and write every key.

#include "vx_core/record.hpp"
#include "vx_jobs/plan.hpp"

namespace vx_jobs::plan {
const vx_core::record::Kind& describe(vx_core::record::Of<CachedPlan>);
const vx_core::record::Kind& describe(vx_core::record::Of<Pin>);
}  // namespace vx_jobs::plan
