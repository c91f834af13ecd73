#pragma once
// The JSON forms of the slide edits and the slide edit operations.

#include "vx_core/record.hpp"
#include "vx_looks/explainer_json.hpp"
#include "vx_looks/slide_edits.hpp"

namespace vx_jobs::slide_edits {
const vx_core::record::Kind& describe(vx_core::record::Of<ElementEdit>);
const vx_core::record::Kind& describe(vx_core::record::Of<SlideContent>);
const vx_core::record::Kind& describe(vx_core::record::Of<SlideEdit>);
const vx_core::record::Kind& describe(vx_core::record::Of<Snapshot>);
const vx_core::record::Kind& describe(vx_core::record::Of<Step>);
const vx_core::record::Kind& describe(vx_core::record::Of<SlideEdits>);
const vx_core::record::Kind& describe(vx_core::record::Of<Set>);
const vx_core::record::Kind& describe(vx_core::record::Of<Delete>);
const vx_core::record::Kind& describe(vx_core::record::Of<Reset>);
const vx_core::record::Kind& describe(vx_core::record::Of<SetGrow>);
const vx_core::record::Kind& describe(vx_core::record::Of<SlideOp>);
}  // namespace vx_jobs::slide_edits
