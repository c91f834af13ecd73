#pragma once
// The ffmpeg arguments of a video's small preview copy and of its timeline
// thumbnail strip (one JPEG of tiled frames).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "vx_core/schema/media.hpp"

namespace vx_render::preview_copy {

struct CopyPreset {
  double bits_per_pixel = 0.12;  // per frame
  std::uint64_t min_bps = 2000000;
  std::uint64_t max_bps = 6000000;
  std::uint32_t short_side = 540;  // scaled down to it, never up
  std::uint32_t keyframe_interval = 30;
};

// The picture as shown (a quarter turn swaps its sides), scaled down so
// its shorter side is at most `short_side`, both sides even.
std::pair<std::uint32_t, std::uint32_t> scaled_size(const vx_core::schema::media::VideoInfo& video,
                                                    std::uint32_t short_side);
// The copy's video bit rate in bits per second.
std::uint64_t copy_bit_rate(const vx_core::schema::media::VideoInfo& video,
                            const CopyPreset& preset);

// Refused with "this file has no picture to preview" when the record has
// no video stream.
std::expected<std::vector<std::string>, std::string> copy_args(
    const std::filesystem::path& video, const std::filesystem::path& output,
    const vx_core::schema::media::MediaInfo& media, const CopyPreset& preset);

// One frame every `step_ms`, `height` pixels high, tiled `cols` x `rows`.
std::expected<std::vector<std::string>, std::string> strip_args(
    const std::filesystem::path& source, const std::filesystem::path& output,
    const vx_core::schema::media::MediaInfo& media, std::uint32_t step_ms, std::uint32_t height,
    std::uint32_t cols, std::uint32_t rows);

}  // namespace vx_render::preview_copy
