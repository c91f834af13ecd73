#pragma once
// Probing: a media file's identity (BLAKE3 digest and size), container,
// duration, the one video stream the system works with and every audio
// stream, read from ffprobe's JSON into the system's media info.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "vx_core/schema/media.hpp"
#include "vx_core/time.hpp"
#include "vx_media/error.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_media::probe {

using vx_core::schema::media::MediaInfo;
using vx_core::time::TimeBase;

// Hashes the file, runs ffprobe on it and reads its JSON.
std::expected<MediaInfo, MediaError> probe(const sidecar::Sidecar& tools,
                                           const std::filesystem::path& path,
                                           const sidecar::CancelToken* cancel);

struct FileHash {
  std::uint64_t size = 0;
  std::string blake3;  // 64 lower-case hexadecimal digits
};
std::expected<FileHash, MediaError> hash_file(const std::filesystem::path& path);

std::expected<MediaInfo, MediaError> parse_ffprobe_json(std::string_view json,
                                                        const std::filesystem::path& path,
                                                        std::uint64_t size, std::string blake3);

// Decimal seconds ("12.345678") to the nearest tick, ties to even; no value
// for any other form or a count beyond 64 bits.
std::optional<std::int64_t> decimal_to_ticks(std::string_view text, TimeBase tb);
// "hours:minutes:seconds" with decimal seconds to ticks, the same way.
std::optional<std::int64_t> hms_to_ticks(std::string_view text, TimeBase tb);

}  // namespace vx_media::probe
