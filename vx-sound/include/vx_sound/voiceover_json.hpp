#pragma once
// The names of the voice-over choices and the JSON forms of the voice-over
// records. Takes and the voice-over record skip keys they do not know.

#include "vx_core/record.hpp"
#include "vx_sound/voiceover.hpp"

namespace vx_jobs::voiceover {
const vx_core::record::Kind& describe(vx_core::record::Of<Sensitivity>);
const vx_core::record::Kind& describe(vx_core::record::Of<Thresholds>);
const vx_core::record::Kind& describe(vx_core::record::Of<Take>);
const vx_core::record::Kind& describe(vx_core::record::Of<Voiceover>);
}  // namespace vx_jobs::voiceover

namespace vx_jobs::voiceover::op {
const vx_core::record::Kind& describe(vx_core::record::Of<Op>);
const vx_core::record::Kind& describe(vx_core::record::Of<Add>);
const vx_core::record::Kind& describe(vx_core::record::Of<Delete>);
const vx_core::record::Kind& describe(vx_core::record::Of<Move>);
const vx_core::record::Kind& describe(vx_core::record::Of<Trim>);
const vx_core::record::Kind& describe(vx_core::record::Of<Volume>);
}  // namespace vx_jobs::voiceover::op
