#pragma once
// The last step of transcription: merged words become the transcript, with
// edges clamped to the audio (refined onto onsets when the profile asks),
// the recognisers' stamps, and the pause after each word.

#include <cstdint>
#include <span>
#include <vector>

#include "vx_core/profile.hpp"
#include "vx_core/schema/speech.hpp"
#include "vx_core/schema/transcript.hpp"
#include "vx_transcribe/merge.hpp"
#include "vx_transcribe/refine.hpp"

namespace vx_transcribe::transcript {

// `audio_len` is the audio's length in samples at the input's rate. With
// words present, a rate of 0 gives every pause as 0 and a length below 1
// clamps every word to [0, 1).
vx_core::schema::transcript::Transcript build(
    std::span<const merge::MergedWord> merged,
    std::span<const vx_core::schema::transcript::TranscriberId> sources,
    const refine::RefineInput& input, std::span<const vx_core::schema::speech::Region> regions,
    std::int64_t audio_len, const vx_core::profile::TranscribeParams& params);

}  // namespace vx_transcribe::transcript
