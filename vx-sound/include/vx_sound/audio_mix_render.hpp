#pragma once
// The finished soundtrack of a video: the edit's voice track given its
// gains, ducked under the voice-over, with the layer videos' sound, the
// placed sound effects, the music under its duck curve and the voice-over
// takes added, then held below clipping. Audio is interleaved 32-bit float;
// positions are frames at the buffer's rate.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/schema/plan.hpp"
#include "vx_animate/keyframes.hpp"
#include "vx_core/schema/speech.hpp"
#include "vx_sound/audio_mix.hpp"
#include "vx_layers/layers_state.hpp"
#include "vx_sound/music_render.hpp"
#include "vx_sound/sounds_render.hpp"
#include "vx_sound/voiceover_render.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/audio.hpp"

namespace vx_jobs::audio_mix {

// The placed sound effects and the library they name.
struct Sounds {
  sounds::Library library;
  std::vector<sounds::Placed> placed;
};

// The music's clips with their songs, and its own duck curve (dB per 10 ms).
struct Music {
  std::vector<std::pair<music::Song, music::PlacedClip>> clips;
  std::vector<float> envelope;
};

// What the caller decides for one mix.
// A kept clip's volume keys (dB over frames from the clip's start) and the
// linear base they scale.
using ClipKeys = std::vector<std::optional<std::pair<vx_animate::keyframes::Track, float>>>;

struct MixOptions {
  double duck_db = 10;  // with balance on, held to 0..24
  // Unset: the plain reference mix (no clean-up, no balance, ducking 10 dB).
  std::optional<bool> balance;
  std::optional<Strength> cleanup;  // none: the voice is not cleaned
  // The source recording the clean-up listens to (only when it is asked for).
  vx_render::audio::SourceAudio source;
  bool normalise = false;         // finish the loudness even with balance off
  std::vector<float> clip_gains;  // linear, per kept clip; missing ones are 1
  ClipKeys clip_keys;             // per kept clip: its volume keys in dB, if any
  std::vector<layers::LayerSound> layer_sounds;
  std::uint32_t layer_fade_ms = 0;
  std::optional<Sounds> sounds;
  std::optional<Music> music;
  std::optional<voiceover::Mix> voiceover;
  float main_gain = 1.0f;
};

struct MixResult {
  std::optional<Loudness> loudness;    // none: no loudness finish ran
  std::vector<double> pieces_db;       // empty when balancing did not run
  std::optional<std::string> cleanup;  // the filter chain run over the voice
  std::optional<Detection> detection;  // what chose the clean-up
};

using Span = music::Span;

// Lowers the buffer by `depth_db` under the spans, easing back to its level
// in the pauses between them; a depth of 0 or less changes nothing.
void duck(std::vector<float>& samples, std::uint32_t channels, std::uint32_t rate,
          std::span<const Span> spans, std::int64_t frames, double depth_db);

// Runs one ffmpeg audio filter chain over the buffer, through a raw float
// file in `mix_dir`; the output is cut or padded to the input's length.
std::expected<void, std::string> filter(const vx_media::sidecar::Sidecar& runner,
                                        const std::filesystem::path& mix_dir,
                                        std::vector<float>& samples, std::uint32_t rate,
                                        std::uint32_t channels, std::string_view chain,
                                        const vx_media::sidecar::CancelToken* cancel);

// Each kept clip at its linear gain, or along its volume keys, with short
// ramps across the joins.
void clip_gain_keyed(std::vector<float>& samples, std::uint32_t channels, std::uint32_t rate,
                     std::span<const std::int64_t> keep_starts, std::span<const float> clip_gains,
                     const ClipKeys& clip_keys);

// Brings the pieces between the keep starts toward their middle speech
// level (within ±6 dB), easing across each join; returns each piece's gain.
std::vector<double> level_pieces(std::vector<float>& samples, std::uint32_t channels,
                                 std::uint32_t rate, std::span<const std::int64_t> keep_starts,
                                 std::span<const Span> speech);

// The whole mix over `voice`, changed in place; the first failure ends it
// with its message and the buffer is to be thrown away.
std::expected<MixResult, std::string> mix(const vx_media::sidecar::Sidecar& runner,
                                          const std::filesystem::path& mix_dir,
                                          const vx_core::schema::speech::SpeechTrack& speech,
                                          const vx_core::schema::plan::EditPlan& plan,
                                          vx_render::audio::FinalAudio& voice,
                                          const MixOptions& options,
                                          const vx_media::sidecar::CancelToken* cancel);

}  // namespace vx_jobs::audio_mix
