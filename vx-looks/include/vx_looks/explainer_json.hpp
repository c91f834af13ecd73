#pragma once
// The JSON forms of the explainer records. The plan's records refuse unknown
// keys; the timeline writes every key.

#include "vx_core/record.hpp"
#include "vx_looks/explainer.hpp"

namespace vx_jobs::explainer {
const vx_core::record::Kind& describe(vx_core::record::Of<Card>);
const vx_core::record::Kind& describe(vx_core::record::Of<Element>);
const vx_core::record::Kind& describe(vx_core::record::Of<Slide>);
const vx_core::record::Kind& describe(vx_core::record::Of<Plan>);
const vx_core::record::Kind& describe(vx_core::record::Of<ItemTime>);
const vx_core::record::Kind& describe(vx_core::record::Of<Timeline>);
}  // namespace vx_jobs::explainer
