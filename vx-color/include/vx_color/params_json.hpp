#pragma once
// The JSON form of a colour grade: camelCase keys, every one defaulted and
// always written ("skinHue" as null when none); unknown keys are skipped.

#include "vx_color/params.hpp"
#include "vx_core/record.hpp"

namespace vx_color {
const vx_core::record::Kind& describe(vx_core::record::Of<Params>);
}
