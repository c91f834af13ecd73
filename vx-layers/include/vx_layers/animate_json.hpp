#pragma once
// The JSON forms of the main clip's animations and of the animation edits.
// Both records and the edits skip keys they do not know.

#include "vx_core/record.hpp"
#include "vx_layers/animate.hpp"

namespace vx_jobs::animate {
const vx_core::record::Kind& describe(vx_core::record::Of<Entry>);
const vx_core::record::Kind& describe(vx_core::record::Of<MainEdits>);
const vx_core::record::Kind& describe(vx_core::record::Of<Set>);
const vx_core::record::Kind& describe(vx_core::record::Of<Replace>);
const vx_core::record::Kind& describe(vx_core::record::Of<Override>);
const vx_core::record::Kind& describe(vx_core::record::Of<Op>);
}  // namespace vx_jobs::animate
