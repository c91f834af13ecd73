#pragma once
// The export's soundtrack over the edit's sound: the caller's choices of
// sound effects, music and voice-over mixed with the layer videos' sound,
// the job's speech deciding where the music ducks.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "vx_jobs/analysis.hpp"
#include "vx_jobs/audio_mix_render.hpp"
#include "vx_jobs/export_audio.hpp"

namespace vx_jobs::export_ {

struct Soundtrack {
  audio_mix::MixOptions options;
  vx_core::schema::speech::SpeechTrack speech;
  std::filesystem::path mix_dir;  // the job's "mix" folder
};

// The caller's choices with the job's speech and mix folder; none without
// choices.
std::shared_ptr<const Soundtrack> soundtrack_for(
    const analyze::Analysis& job, std::shared_ptr<const audio_mix::MixOptions> chosen);

// Mixes the input's soundtrack and layer sounds into the built edit; a
// finished loudness is kept in the mix folder.
std::expected<void, std::string> mix_soundtrack(const AudioInput& input,
                                                vx_render::audio::FinalAudio& built);

}  // namespace vx_jobs::export_
