#pragma once
// The names of the corner B-roll choices.

#include "vx_core/record.hpp"
#include "vx_jobs/corner/broll.hpp"

namespace vx_jobs::corner::broll {
const vx_core::record::Kind& describe(vx_core::record::Of<Provider>);
}  // namespace vx_jobs::corner::broll
