#include "vx_render/preview.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "vx_render/tonemap.hpp"

namespace vx_render::preview {
namespace fs = std::filesystem;
using vx_core::schema::media::Hdr;

namespace {

// The HDR curve of a video (true for PQ), or nothing for SDR.
std::optional<bool> hdr_curve(const VideoInfo& v) {
  if (v.color.transfer == "smpte2084") return true;
  if (v.color.transfer == "arib-std-b67") return false;
  switch (v.hdr) {
    case Hdr::Sdr:
      return std::nullopt;
    case Hdr::Pq:
      return true;
    case Hdr::Hlg:
    case Hdr::DolbyVision:
      return false;
  }
  return std::nullopt;
}

std::expected<fs::path, std::string> lut_for(bool pq) {
  auto lut = tonemap::ensure_lut(pq);
  if (!lut) return std::unexpected("tone-mapping LUT: " + lut.error().message());
  return *lut;
}

// Strips and thumbnails are full-range BT.601 JPEG frames.
std::expected<std::string, std::string> jpeg_filter(const VideoInfo& v) {
  std::string f;
  if (auto curve = hdr_curve(v)) {
    auto lut = lut_for(*curve);
    if (!lut) return std::unexpected(lut.error());
    f = tonemap::sdr_rgb_filter(v, *lut) + ",scale=out_color_matrix=bt601:out_range=full";
  } else {
    const auto& m = v.color.matrix;
    const std::string matrix = (m == "bt470bg" || m == "smpte170m")  ? "bt601"
                               : (m == "bt2020c" || m == "bt2020nc") ? "bt2020"
                                                                     : "bt709";
    f = fmt::format("scale=in_color_matrix={}:in_range={}:out_color_matrix=bt601:out_range=full",
                    matrix, v.color.range == "pc" ? "full" : "limited");
  }
  return f + ",format=yuvj420p";
}

}  // namespace

std::string bitrate(const VideoInfo& video, std::uint32_t short_side, double bits_per_pixel,
                    double min_bps, double max_bps) {
  double fps = 30;
  if (video.avg_frame_rate && video.avg_frame_rate->den() != 0)
    fps = static_cast<double>(video.avg_frame_rate->num()) /
          static_cast<double>(video.avg_frame_rate->den());
  fps = std::clamp(fps, 1.0, 120.0);
  const double w = std::max<std::uint32_t>(video.width, 1);
  const double h = std::max<std::uint32_t>(video.height, 1);
  const double m = std::min(short_side / std::min(w, h), 1.0);
  const double bits = std::clamp(bits_per_pixel * (m * w) * (m * h) * fps, min_bps, max_bps);
  return fmt::format("{}k", std::llround(bits / 1000));
}

std::expected<std::vector<std::string>, std::string> copy_args(const fs::path& input,
                                                               const fs::path& output,
                                                               const MediaInfo& media,
                                                               const CopyQuality& q) {
  if (!media.video) return std::unexpected("this file has no picture to preview");
  const VideoInfo& v = *media.video;
  std::string filter = fmt::format(
      "scale=w='if(gt(iw,ih),-2,min(iw,{0}))':h='if(gt(iw,ih),min(ih,{0}),-2)'", q.short_side);
  std::vector<std::string> tags;
  if (auto curve = hdr_curve(v)) {
    auto lut = lut_for(*curve);
    if (!lut) return std::unexpected(lut.error());
    filter += "," + tonemap::sdr_filter(v, *lut);
    tags = {"-color_primaries", "bt709", "-color_trc",   "bt709",
            "-colorspace",      "bt709", "-color_range", "tv"};
  } else {
    filter += ",format=yuv420p";
    tags = tonemap::sdr_tags(v);
  }
  const auto tb = v.time_base.get();
  std::vector<std::string> a{"-nostdin",
                             "-v",
                             "error",
                             "-xerror",
                             "-hwaccel",
                             "videotoolbox",
                             "-copyts",
                             "-i",
                             input.string(),
                             "-map",
                             "0:v:0",
                             "-map",
                             "0:a:0?",
                             "-vf",
                             filter,
                             "-c:v",
                             "h264_videotoolbox",
                             "-profile:v",
                             "high",
                             "-bf",
                             "0",
                             "-b:v",
                             bitrate(v, q.short_side, q.bits_per_pixel, q.min_bps, q.max_bps),
                             "-g",
                             std::to_string(q.gop),
                             "-fps_mode",
                             "passthrough",
                             "-enc_time_base:v",
                             fmt::format("{}/{}", tb.num(), tb.den()),
                             "-video_track_timescale",
                             std::to_string(tb.den())};
  a.insert(a.end(), tags.begin(), tags.end());
  if (!media.audio.empty() && media.audio.front().codec == "aac")
    a.insert(a.end(), {"-c:a", "copy"});
  else
    a.insert(a.end(), {"-c:a", "aac", "-b:a", "128k"});
  a.insert(a.end(), {"-movflags", "+faststart", "-f", "mp4", output.string()});
  return a;
}

std::expected<std::vector<std::string>, std::string> strip_args(
    const fs::path& input, const fs::path& output, const MediaInfo& media,
    std::uint32_t interval_ms, std::uint32_t height, std::uint32_t columns, std::uint32_t rows) {
  if (!media.video) return std::unexpected("no picture");
  auto jpeg = jpeg_filter(*media.video);
  if (!jpeg) return std::unexpected(jpeg.error());
  return std::vector<std::string>{"-nostdin",
                                  "-v",
                                  "error",
                                  "-i",
                                  input.string(),
                                  "-map",
                                  "0:v:0",
                                  "-an",
                                  "-vf",
                                  fmt::format("fps=1000/{}:round=near,scale=-2:{},{},tile={}x{}",
                                              interval_ms, height, *jpeg, columns, rows),
                                  "-frames:v",
                                  "1",
                                  "-q:v",
                                  "2",
                                  "-f",
                                  "mjpeg",
                                  output.string()};
}

std::expected<std::vector<std::string>, std::string> thumbnail_args(const fs::path& input,
                                                                    const fs::path& output,
                                                                    const MediaInfo& media,
                                                                    const std::string& seek,
                                                                    std::uint32_t size) {
  if (!media.video) return std::unexpected("no picture");
  auto jpeg = jpeg_filter(*media.video);
  if (!jpeg) return std::unexpected(jpeg.error());
  return std::vector<std::string>{
      "-nostdin",
      "-v",
      "error",
      "-ss",
      seek,
      "-i",
      input.string(),
      "-map",
      "0:v:0",
      "-frames:v",
      "1",
      "-vf",
      fmt::format("scale={0}:{0}:force_original_aspect_ratio=decrease,{1}", size, *jpeg),
      "-q:v",
      "4",
      "-f",
      "mjpeg",
      output.string()};
}

}  // namespace vx_render::preview
