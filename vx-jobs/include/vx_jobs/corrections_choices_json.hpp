#pragma once
// The names of the correction actions.

#include "vx_core/record.hpp"
#include "vx_jobs/corrections_choices.hpp"

namespace vx_jobs::corrections {
const vx_core::record::Kind& describe(vx_core::record::Of<Action>);
}  // namespace vx_jobs::corrections
