#pragma once
// The names of the caption-preset choices.

#include "vx_core/record.hpp"
#include "vx_jobs/caption_presets.hpp"

namespace vx_jobs::caption_presets {
const vx_core::record::Kind& describe(vx_core::record::Of<Reveal>);
const vx_core::record::Kind& describe(vx_core::record::Of<Case>);
const vx_core::record::Kind& describe(vx_core::record::Of<Align>);
}  // namespace vx_jobs::caption_presets
