#pragma once
// The JSON form of a song clip: unknown keys skipped; the fades may be left
// out (also off the end of the array form) and are written only when set.

#include "vx_core/record.hpp"
#include "vx_jobs/music.hpp"

namespace vx_jobs::music {
const vx_core::record::Kind& describe(vx_core::record::Of<Clip>);
}
