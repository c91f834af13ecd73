#include "vx_render/preview_copy.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

namespace vx_render::preview_copy {

namespace {

constexpr std::string_view kNoPicture = "this file has no picture to preview";

std::uint32_t even(double v) {
  return std::max<std::uint32_t>(2, static_cast<std::uint32_t>(std::floor(v / 2)) * 2);
}

double frame_rate(const vx_core::schema::media::VideoInfo& v) {
  for (const auto& r : {v.avg_frame_rate, v.r_frame_rate})
    if (r && r->num() > 0 && r->den() > 0)
      return static_cast<double>(r->num()) / static_cast<double>(r->den());
  return 30.0;
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> scaled_size(const vx_core::schema::media::VideoInfo& video,
                                                    std::uint32_t short_side) {
  double w = std::max<std::uint32_t>(video.width, 2);
  double h = std::max<std::uint32_t>(video.height, 2);
  if (std::abs(video.rotation_deg) % 180 == 90) std::swap(w, h);
  const double shorter = std::min(w, h);
  const double f = shorter > short_side ? short_side / shorter : 1.0;
  return {even(w * f + 1e-9), even(h * f + 1e-9)};
}

std::uint64_t copy_bit_rate(const vx_core::schema::media::VideoInfo& video,
                            const CopyPreset& preset) {
  const auto [w, h] = scaled_size(video, preset.short_side);
  const double fps = std::clamp(frame_rate(video), 1.0, 120.0);
  const double bps = preset.bits_per_pixel * w * h * fps;
  return std::clamp(static_cast<std::uint64_t>(bps), preset.min_bps, preset.max_bps);
}

std::expected<std::vector<std::string>, std::string> copy_args(
    const std::filesystem::path& video, const std::filesystem::path& output,
    const vx_core::schema::media::MediaInfo& media, const CopyPreset& preset) {
  if (!media.video) return std::unexpected(std::string(kNoPicture));
  const auto [w, h] = scaled_size(*media.video, preset.short_side);
  const std::uint64_t kbps = copy_bit_rate(*media.video, preset) / 1000;
  std::vector<std::string> args = {"-nostdin",
                                   "-v",
                                   "error",
                                   "-i",
                                   video.string(),
                                   "-map",
                                   "0:v:0",
                                   "-map",
                                   "0:a:0?",
                                   "-vf",
                                   fmt::format("scale={}:{},format=yuv420p", w, h),
                                   "-c:v",
                                   "libx264",
                                   "-preset",
                                   "veryfast",
                                   "-b:v",
                                   fmt::format("{}k", kbps),
                                   "-maxrate",
                                   fmt::format("{}k", kbps * 3 / 2),
                                   "-bufsize",
                                   fmt::format("{}k", kbps * 2),
                                   "-g",
                                   std::to_string(preset.keyframe_interval),
                                   "-c:a",
                                   "aac",
                                   "-b:a",
                                   "128k",
                                   "-movflags",
                                   "+faststart",
                                   "-f",
                                   "mp4",
                                   output.string()};
  return args;
}

std::expected<std::vector<std::string>, std::string> strip_args(
    const std::filesystem::path& source, const std::filesystem::path& output,
    const vx_core::schema::media::MediaInfo& media, std::uint32_t step_ms, std::uint32_t height,
    std::uint32_t cols, std::uint32_t rows) {
  if (!media.video) return std::unexpected(std::string(kNoPicture));
  if (step_ms == 0 || height == 0 || cols == 0 || rows == 0)
    return std::unexpected("the thumbnail strip has no room for a picture");
  const std::string graph =
      fmt::format("fps=1000/{},scale=-2:{},tile={}x{}", step_ms, height, cols, rows);
  return std::vector<std::string>{"-nostdin",
                                  "-v",
                                  "error",
                                  "-i",
                                  source.string(),
                                  "-map",
                                  "0:v:0",
                                  "-vf",
                                  graph,
                                  "-frames:v",
                                  "1",
                                  "-q:v",
                                  "4",
                                  "-f",
                                  "image2",
                                  "-c:v",
                                  "mjpeg",
                                  output.string()};
}

}  // namespace vx_render::preview_copy
