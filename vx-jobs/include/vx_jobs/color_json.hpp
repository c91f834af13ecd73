#pragma once
// The JSON form of a clip range: keys "kIn" and "kOut", both required; other
// keys skipped; the array form [kIn, kOut].

#include "vx_core/record.hpp"
#include "vx_jobs/color.hpp"

namespace vx_jobs::color {
const vx_core::record::Kind& describe(vx_core::record::Of<ClipRange>);
}
