#pragma once
// The JSON forms of the clips project records: every key always written, a
// none as null; unknown keys skipped.

#include "vx_app/media/clips.hpp"
#include "vx_core/record.hpp"

namespace vx_app::clips {
const vx_core::record::Kind& describe(vx_core::record::Of<Request>);
const vx_core::record::Kind& describe(vx_core::record::Of<BatchInfo>);
const vx_core::record::Kind& describe(vx_core::record::Of<Project>);
}  // namespace vx_app::clips
