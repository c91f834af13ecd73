#pragma once
// The names of the audio-mix choices and the JSON forms of the mix's
// records. Detections and reports skip keys they do not know; a measure that
// is not a number is stored as null and read back as minus infinity.

#include "vx_core/record.hpp"
#include "vx_sound/audio_mix.hpp"

namespace vx_jobs::audio_mix {
const vx_core::record::Kind& describe(vx_core::record::Of<Strength>);
const vx_core::record::Kind& describe(vx_core::record::Of<Detection>);
const vx_core::record::Kind& describe(vx_core::record::Of<DetectionFile>);
const vx_core::record::Kind& describe(vx_core::record::Of<Report>);
const vx_core::record::Kind& describe(vx_core::record::Of<Loudness>);
}  // namespace vx_jobs::audio_mix
