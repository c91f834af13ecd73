#pragma once
// The names of the voice-over choices.

#include "vx_core/record.hpp"
#include "vx_jobs/voiceover.hpp"

namespace vx_jobs::voiceover {
const vx_core::record::Kind& describe(vx_core::record::Of<Sensitivity>);
}  // namespace vx_jobs::voiceover
