#pragma once
// The job's style choice record.

#include "vx_core/record.hpp"
#include "vx_looks/explainer_style.hpp"

namespace vx_jobs::explainer {
const vx_core::record::Kind& describe(vx_core::record::Of<StyleChoice>);
}  // namespace vx_jobs::explainer
