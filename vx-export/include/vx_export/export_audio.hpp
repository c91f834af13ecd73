#pragma once
// The sound of a rendered export: the source's audio decoded, cut to the
// edit with crossfaded joins and written as one WAV file in the sample
// format that keeps the source's resolution.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/profile.hpp"
#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_export/export_callbacks.hpp"
#include "vx_layers/layers_state.hpp"
#include "vx_render/audio.hpp"

namespace vx_jobs::export_ {

struct Soundtrack;

struct DecodedAudio {
  std::vector<float> samples;  // interleaved
  std::uint32_t channels = 1;
  std::uint32_t rate = 48000;
};

// The first audio stream as 32-bit floats, cut to the length the container
// declares; "no audio stream" without one.
std::expected<DecodedAudio, std::string> decode_audio(
    const vx_media::sidecar::Sidecar& runner, const vx_core::schema::media::MediaInfo& media,
    const vx_media::sidecar::CancelToken* cancel);

// ffprobe's bits_per_raw_sample answer ("24", "24,", "+16"); none for an
// empty, signed, non-numeric or too large answer.
std::optional<std::uint32_t> read_sample_depth(std::string_view answer);

vx_render::audio::SampleFormat source_sample_format(const vx_media::sidecar::Sidecar& runner,
                                                    const vx_core::schema::media::MediaInfo& media);

// The codec of the PCM audio inside a rendered .mov of that format.
std::string_view pcm_codec(vx_render::audio::SampleFormat format);

// What the export's sound is made from.
struct AudioInput {
  const vx_media::sidecar::Sidecar* runner = nullptr;
  vx_core::schema::media::MediaInfo media;
  vx_core::schema::plan::EditPlan plan;
  vx_core::profile::AudioParams params;
  const vx_media::sidecar::CancelToken* cancel = nullptr;
  // The layer videos' sounds, added over the edit's own.
  std::vector<layers::LayerSound> layer_sounds;
  // The sound effects, music and voice-over the job asks for.
  std::shared_ptr<const Soundtrack> soundtrack;
};

// Writes the edit's sound to `output`; returns the frames written.
std::expected<std::int64_t, std::string> export_audio(const AudioInput& input,
                                                      const std::filesystem::path& output,
                                                      vx_render::audio::SampleFormat format,
                                                      const ExportProgress& progress,
                                                      std::span<const ExportKind> kinds);

}  // namespace vx_jobs::export_
