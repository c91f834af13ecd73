#pragma once
// The audio of a finished edit: kept ranges one after another, silent pauses,
// gain changes with short ramps, crossfades at direct joins, fades at the
// pauses and ends; and its WAV file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/profile.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_render/error.hpp"

namespace vx_render::audio {

// Decoded source audio, interleaved.
struct SourceAudio {
  std::span<const float> samples;
  std::uint32_t channels = 1;
  std::uint32_t rate = 48000;
};

struct Crossfade {
  std::uint32_t frames = 0;  // 0: not crossfaded
  bool linear = false;
  friend bool operator==(const Crossfade&, const Crossfade&) = default;
};

struct FinalAudio {
  std::vector<float> samples;  // interleaved, output_len × channels
  std::vector<std::int64_t> keep_starts;
  std::vector<Crossfade> crossfades;  // one per boundary between keeps
  std::uint32_t channels = 1;
  std::uint32_t rate = 48000;
};

// `joins`: ascending source frames where the source itself is discontinuous;
// no crossfade reads across one.
std::expected<FinalAudio, RenderError> build_with_joins(const SourceAudio& source,
                                                        const vx_core::schema::plan::EditPlan& plan,
                                                        const vx_core::profile::AudioParams& params,
                                                        std::span<const std::int64_t> joins);
std::expected<FinalAudio, RenderError> build(const SourceAudio& source,
                                             const vx_core::schema::plan::EditPlan& plan,
                                             const vx_core::profile::AudioParams& params);

enum class SampleFormat : std::uint8_t { S16, S24, S32, F32 };

// The format that keeps a source's resolution, from its codec name as
// ffprobe gives it and its bits per raw sample when known.
SampleFormat for_source(std::string_view codec, std::optional<std::uint32_t> bits);

// Writes `path` through "{path}.part", synced, then renamed over it.
std::expected<void, RenderError> write_wav(const std::filesystem::path& path,
                                           const FinalAudio& audio, SampleFormat format);

}  // namespace vx_render::audio
