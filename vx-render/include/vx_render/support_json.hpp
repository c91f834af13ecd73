#pragma once
// ffprobe's stream report as records; keys the checks do not use are skipped.

#include "vx_core/record.hpp"
#include "vx_render/support.hpp"

namespace vx_render::video {
const vx_core::record::Kind& describe(vx_core::record::Of<PStream>);
const vx_core::record::Kind& describe(vx_core::record::Of<Probe>);
}  // namespace vx_render::video
