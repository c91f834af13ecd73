#pragma once
// Placed sounds made audible: added into a mix buffer, or written one WAV
// file each for an editor's timeline. Positions count frames at the rate
// the caller passes.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vx_sound/sounds.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_jobs::sounds {

// The library sound with that id, the first of equals; null when none.
const Sound* find(const Library& library, std::string_view id);

// The sound's file decoded at `rate` with `channels`, interleaved.
std::expected<std::vector<float>, std::string> decode_at(
    const vx_media::sidecar::Sidecar& runner, const std::filesystem::path& file, std::uint32_t rate,
    std::uint32_t channels, const vx_media::sidecar::CancelToken* cancel = nullptr);

// The placement's stretch of the decoded sound at `gain_db`, with its
// fade-in; shorter than its length when the sound ends first.
std::vector<float> render_placed(std::span<const float> samples, const Placed& placement,
                                 std::uint32_t channels, double gain_db);

// Adds every placement that is not muted into `buffer` from its start; what
// falls past the buffer's end is dropped. "a placed sound is missing from
// the library" for an unknown sound; a decoding failure passes its message
// (what was already added stays).
std::expected<void, std::string> mix(const vx_media::sidecar::Sidecar& runner,
                                     const Library& library, std::span<const Placed> placed,
                                     std::vector<float>& buffer, std::uint32_t rate,
                                     std::uint32_t channels,
                                     const vx_media::sidecar::CancelToken* cancel = nullptr);

// Writes each placement as a stereo 24-bit WAV of its own in `folder`, which
// must not exist yet; placements that sound the same share one file. The
// pairs come back in the placements' order.
std::expected<std::vector<std::pair<std::filesystem::path, Placed>>, std::string> write_files(
    const vx_media::sidecar::Sidecar& runner, const Library& library,
    std::span<const Placed> placed, std::uint32_t rate, const std::filesystem::path& folder,
    const vx_media::sidecar::CancelToken* cancel = nullptr);

}  // namespace vx_jobs::sounds
