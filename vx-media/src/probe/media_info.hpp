#pragma once
// From ffprobe's records to the system's media info.

#include <expected>
#include <filesystem>

#include "probe/raw.hpp"
#include "vx_core/schema/media.hpp"
#include "vx_media/error.hpp"

namespace vx_media::probe {

std::expected<vx_core::time::TimeBase, MediaError> stream_time_base(
    const RawStream& stream, const std::filesystem::path& path);
std::expected<vx_core::schema::media::AudioInfo, MediaError> audio_info(
    const RawStream& stream, const std::filesystem::path& path);
std::expected<vx_core::schema::media::MediaInfo, MediaError> media_info_from(
    const RawProbe& raw, const std::filesystem::path& path, std::uint64_t size, std::string blake3);

}  // namespace vx_media::probe
