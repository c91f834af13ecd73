#pragma once
// The sounds of layer videos mixed into an export's audio: each decoded
// from its file over the stretch the export plays, brought to the mix's
// channels, given its level or volume keys and short fades, and added onto
// the edit's sound.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "vx_layers/layers_state.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/audio.hpp"

namespace vx_jobs::layers {

// Interleaved samples at the mix's rate, in the file's own channels.
struct DecodedSound {
  std::vector<float> samples;
  std::uint32_t channels = 1;
};

// The stretch of the sound's file that the export plays (from its source
// offset, its length on the output), decoded at `rate`.
std::expected<DecodedSound, std::string> decode_sound(const vx_media::sidecar::Sidecar& tools,
                                                      const LayerSound& sound,
                                                      std::uint32_t plan_rate, std::uint32_t rate,
                                                      const vx_media::sidecar::CancelToken* cancel);

// Adds one decoded sound onto `mix` from the sound's start, no further than
// its length or the mix's end. Its volume keys (times from its start, in
// dB) take the place of its level when it has them; either is held to
// -60..12 dB. Both ends fade over `fade` frames (half the sound at most).
void mix_sound(vx_render::audio::FinalAudio& mix, std::uint32_t plan_rate, const LayerSound& sound,
               const DecodedSound& decoded, std::int64_t fade);

// Every sound decoded, then all added onto the mix with fades of
// `fade_ms`. The first that cannot be decoded ends it with "A layer
// video's sound couldn't be read: {why}" (a cancelled one with the
// runner's own message) and the mix as it was.
std::expected<void, std::string> mix_sounds(const vx_media::sidecar::Sidecar& tools,
                                            vx_render::audio::FinalAudio& mix,
                                            std::span<const LayerSound> sounds,
                                            std::uint32_t plan_rate, std::uint32_t fade_ms,
                                            const vx_media::sidecar::CancelToken* cancel);

}  // namespace vx_jobs::layers
