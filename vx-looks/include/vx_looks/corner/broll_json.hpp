#pragma once
// The corner B-roll records and their edit operation.

#include "vx_core/record.hpp"
#include "vx_looks/corner/broll.hpp"

namespace vx_jobs::corner::broll {
const vx_core::record::Kind& describe(vx_core::record::Of<Provider>);
const vx_core::record::Kind& describe(vx_core::record::Of<Candidate>);
const vx_core::record::Kind& describe(vx_core::record::Of<Pick>);
const vx_core::record::Kind& describe(vx_core::record::Of<Slot>);
const vx_core::record::Kind& describe(vx_core::record::Of<SlotPlan>);
const vx_core::record::Kind& describe(vx_core::record::Of<Plan>);
const vx_core::record::Kind& describe(vx_core::record::Of<Choice>);
const vx_core::record::Kind& describe(vx_core::record::Of<Times>);
const vx_core::record::Kind& describe(vx_core::record::Of<Snapshot>);
const vx_core::record::Kind& describe(vx_core::record::Of<Edits>);
const vx_core::record::Kind& describe(vx_core::record::Of<EditOp>);
}  // namespace vx_jobs::corner::broll
