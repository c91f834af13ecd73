#pragma once
// The JSON form of the explainer timeline: every key always written.

#include "vx_core/record.hpp"
#include "vx_jobs/explainer.hpp"

namespace vx_jobs::explainer {
const vx_core::record::Kind& describe(vx_core::record::Of<Timeline>);
const vx_core::record::Kind& describe(vx_core::record::Of<Card>);
}  // namespace vx_jobs::explainer
