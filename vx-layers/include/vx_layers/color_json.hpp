#pragma once
// The JSON forms of the colour file and the colour operations. A clip range
// has the keys "kIn" and "kOut", both required, other keys skipped, and the
// array form [kIn, kOut]; the grade inside is vx_color's.

#include "vx_color/params_json.hpp"
#include "vx_core/record.hpp"
#include "vx_layers/color.hpp"

namespace vx_jobs::color {
const vx_core::record::Kind& describe(vx_core::record::Of<ClipRange>);
const vx_core::record::Kind& describe(vx_core::record::Of<Entry>);
const vx_core::record::Kind& describe(vx_core::record::Of<ColorEdits>);
const vx_core::record::Kind& describe(vx_core::record::Of<Set>);
const vx_core::record::Kind& describe(vx_core::record::Of<Op>);
}  // namespace vx_jobs::color
