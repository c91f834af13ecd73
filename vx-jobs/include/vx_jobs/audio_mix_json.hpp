#pragma once
// The names of the audio-mix choices.

#include "vx_core/record.hpp"
#include "vx_jobs/audio_mix.hpp"

namespace vx_jobs::audio_mix {
const vx_core::record::Kind& describe(vx_core::record::Of<Strength>);
}  // namespace vx_jobs::audio_mix
