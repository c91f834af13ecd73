#pragma once
// The names of the motion-zoom choices, and the JSON forms of clip zooms:
// unknown keys skipped in all three records, null accepted for no key.

#include "vx_core/record.hpp"
#include "vx_jobs/motion.hpp"

namespace vx_jobs::motion {
const vx_core::record::Kind& describe(vx_core::record::Of<Strength>);
const vx_core::record::Kind& describe(vx_core::record::Of<Kind>);
const vx_core::record::Kind& describe(vx_core::record::Of<Ease>);
const vx_core::record::Kind& describe(vx_core::record::Of<Key>);
const vx_core::record::Kind& describe(vx_core::record::Of<ClipZoomPart>);
const vx_core::record::Kind& describe(vx_core::record::Of<ClipZoom>);
}  // namespace vx_jobs::motion
