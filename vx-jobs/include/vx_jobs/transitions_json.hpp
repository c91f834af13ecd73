#pragma once
// The transitions file skips keys it does not know and writes every key of
// an item, a missing sound id or colour as null. In an edit, "sound_id" and
// "color" keep absent and null apart.

#include "vx_core/record.hpp"
#include "vx_jobs/transitions.hpp"

namespace vx_jobs::transitions {
const vx_core::record::Kind& describe(vx_core::record::Of<Item>);
const vx_core::record::Kind& describe(vx_core::record::Of<Saved>);
const vx_core::record::Kind& describe(vx_core::record::Of<TextChange>);
const vx_core::record::Kind& describe(vx_core::record::Of<Set>);
const vx_core::record::Kind& describe(vx_core::record::Of<Remove>);
const vx_core::record::Kind& describe(vx_core::record::Of<EditOp>);
}  // namespace vx_jobs::transitions
