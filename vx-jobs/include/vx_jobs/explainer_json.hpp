#pragma once
// The JSON forms of the explainer timeline (every key always written) and of
// a slide's card (both keys required, no other key).

#include "vx_core/record.hpp"
#include "vx_jobs/explainer.hpp"

namespace vx_jobs::explainer {
const vx_core::record::Kind& describe(vx_core::record::Of<Timeline>);
const vx_core::record::Kind& describe(vx_core::record::Of<Card>);
}  // namespace vx_jobs::explainer
