#pragma once
// The JSON form of a graphic's fill information: unknown keys skipped;
// "words" and "note" may be left off the end of the array form and are
// written only when set.

#include "vx_core/record.hpp"
#include "vx_jobs/graphic_fill.hpp"

namespace vx_jobs::graphic_fill {
const vx_core::record::Kind& describe(vx_core::record::Of<FillInfo>);
}
