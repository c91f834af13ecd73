#pragma once
// The JSON form of a drawn segment: {"pics": [name or null, ...]}, "pics"
// required, other keys skipped.

#include "vx_core/record.hpp"
#include "vx_captions/caption_frames.hpp"

namespace vx_jobs::caption_frames {
const vx_core::record::Kind& describe(vx_core::record::Of<Drawn>);
}
