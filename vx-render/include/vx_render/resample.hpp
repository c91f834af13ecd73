#pragma once
// The edit's audio at 48 kHz, the rate the social kinds and the preview are
// muxed at, with its exact sample count for the output check.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <utility>

#include "vx_media/sidecar.hpp"
#include "vx_render/error.hpp"

namespace vx_render::video {

// `audio` is a WAV file of `samples` sample frames at `rate`; 48 kHz audio is
// returned as it is. Otherwise "final_audio_48k.wav" in `work_dir` (24-bit,
// soxr) and its sample count, taken from its size on disk. A header that
// claims no channels is refused. `media` names the job's media in messages.
std::expected<std::pair<std::filesystem::path, std::int64_t>, RenderError> resample_48k(
    const vx_media::sidecar::Sidecar& tools, const std::filesystem::path& audio,
    const std::filesystem::path& work_dir, std::uint32_t rate, std::int64_t samples,
    const std::filesystem::path& media);

}  // namespace vx_render::video
