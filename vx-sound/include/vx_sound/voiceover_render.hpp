#pragma once
// Voice-over takes leaving the record: their spans on the timeline, each
// take decoded at its gain and added into a mix buffer, or written as a WAV
// file of its own beside an editor export. `rate` is the timeline's frames
// per second, the mix buffer's rate.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "vx_sound/voiceover.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_jobs::voiceover {

// The takes handed to the mix and the export, each file a full path.
struct Mix {
  std::vector<Take> takes;
  friend bool operator==(const Mix&, const Mix&) = default;
};

// Each take's (start, end) on the timeline, sorted.
std::vector<std::pair<std::int64_t, std::int64_t>> spans(const Mix& mix, std::uint32_t rate);

// The used stretch of the take at `rate`, mono, at the take's gain.
std::expected<std::vector<float>, std::string> decode_take(
    const vx_media::sidecar::Sidecar& runner, const Take& take, std::uint32_t rate,
    const vx_media::sidecar::CancelToken* cancel = nullptr);

// Adds every take into the interleaved buffer from its place, on every
// channel; the first take that cannot be decoded ends it with its message
// (takes added before it stay).
std::expected<void, std::string> mix(const vx_media::sidecar::Sidecar& runner, const Mix& takes,
                                     std::vector<float>& buffer, std::uint32_t rate,
                                     std::uint32_t channels,
                                     const vx_media::sidecar::CancelToken* cancel = nullptr);

// A written take: its file, its place and its length on the timeline.
using Written = std::tuple<std::filesystem::path, std::int64_t, std::int64_t>;

// Writes "Voiceover {n}.wav" (48 kHz mono 24-bit) for the n-th take into
// `folder`, made with its parents.
std::expected<std::vector<Written>, std::string> write_files(
    const vx_media::sidecar::Sidecar& runner, const Mix& takes, std::uint32_t rate,
    const std::filesystem::path& folder, const vx_media::sidecar::CancelToken* cancel = nullptr);

}  // namespace vx_jobs::voiceover
