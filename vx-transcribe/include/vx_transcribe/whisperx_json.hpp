#pragma once
// The JSON form of the recogniser's output: both records skip unknown keys
// and require every key; the stage's cached copy is written compact.

#include "vx_core/record.hpp"
#include "vx_transcribe/whisperx.hpp"

namespace vx_transcribe::whisperx {
const vx_core::record::Kind& describe(vx_core::record::Of<WhisperxWord>);
const vx_core::record::Kind& describe(vx_core::record::Of<WhisperxOut>);
}  // namespace vx_transcribe::whisperx
