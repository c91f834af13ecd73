#pragma once
// The JSON forms of the plan-edit choices.

#include "vx_core/record.hpp"
#include "vx_jobs/edits_choices.hpp"

namespace vx_jobs::edits {
const vx_core::record::Kind& describe(vx_core::record::Of<Edge>);
const vx_core::record::Kind& describe(vx_core::record::Of<NewLayer>);
}  // namespace vx_jobs::edits
