#pragma once
// The ffmpeg arguments of a video's light stand-ins for the interface: the
// H.264 preview copy, the timeline strip of small frames and a thumbnail.
// HDR sources pass through the cached tone-mapping table so that they look
// like the SDR render. Arguments only; callers run and place the files.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "vx_core/schema/media.hpp"

namespace vx_render::preview {

using vx_core::schema::media::MediaInfo;
using vx_core::schema::media::VideoInfo;

struct CopyQuality {
  double bits_per_pixel = 0.1;
  double min_bps = 4'000'000;
  double max_bps = 16'000'000;  // not below `min_bps`
  std::uint32_t short_side = 1080;
  std::uint32_t gop = 15;
};

// The "-b:v" text: bits per pixel of the (never enlarged) copy, clamped.
std::string bitrate(const VideoInfo& video, std::uint32_t short_side, double bits_per_pixel,
                    double min_bps, double max_bps);

std::expected<std::vector<std::string>, std::string> copy_args(const std::filesystem::path& input,
                                                               const std::filesystem::path& output,
                                                               const MediaInfo& media,
                                                               const CopyQuality& quality);

// One JPEG of columns × rows frames, one every `interval_ms`, each `height` high.
std::expected<std::vector<std::string>, std::string> strip_args(
    const std::filesystem::path& input, const std::filesystem::path& output, const MediaInfo& media,
    std::uint32_t interval_ms, std::uint32_t height, std::uint32_t columns, std::uint32_t rows);

std::expected<std::vector<std::string>, std::string> thumbnail_args(
    const std::filesystem::path& input, const std::filesystem::path& output, const MediaInfo& media,
    const std::string& seek, std::uint32_t size);

}  // namespace vx_render::preview
