// The source record of a file the user lays on a row: the file system gives
// its size, the media probe the rest.

#include <array>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "vx_jobs/layers.hpp"
#include "vx_media/error.hpp"
#include "vx_media/probe.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_jobs::layers {

namespace fs = std::filesystem;
namespace sidecar = vx_media::sidecar;

namespace {
// Codecs of single pictures: their streams have no length worth playing.
bool layers_still_codec(std::string_view codec) {
  constexpr std::array<std::string_view, 6> kStill{"mjpeg", "webp", "tiff", "png", "gif", "bmp"};
  for (auto c : kStill)
    if (c == codec) return true;
  return false;
}

// Pixel formats that store RGB or grey, whatever matrix the probe names.
bool layers_rgb_pixels(std::string_view pix_fmt) {
  constexpr std::array<std::string_view, 9> kRgb{"rgb",  "bgr",  "gbr", "argb", "abgr",
                                                 "0rgb", "0bgr", "ya",  "gray"};
  for (auto p : kRgb)
    if (pix_fmt.starts_with(p)) return true;
  return false;
}
}  // namespace

std::expected<Source, std::string> probe_source(const sidecar::Sidecar& tools, const fs::path& path,
                                                const sidecar::CancelToken* cancel) {
  const std::string shown = vx_media::error::display(path);
  // A path stored in or bound for the document is the user's text: nothing
  // looks at the file before the runner's rules have passed it.
  if (auto ok = sidecar::check_input(path, "adding a layer item"); !ok)
    return std::unexpected(ok.error().message());
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", shown, ec.message()));
  if (!fs::is_regular_file(st)) return std::unexpected(fmt::format("{} isn't a file", shown));
  const std::uint64_t size = fs::file_size(path, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", shown, ec.message()));

  sidecar::RunOptions options;
  options.stage = "probing";
  options.path = path;
  options.cancel = cancel;
  auto out = tools.run(
      sidecar::Tool::Ffprobe,
      {"-v", "error", "-print_format", "json", "-show_format", "-show_streams", path.native()},
      std::move(options));
  if (!out) return std::unexpected(out.error().message());
  auto info = vx_media::probe::parse_ffprobe_json(out->stdout_bytes, path, size, "");
  if (!info) return std::unexpected(info.error().message());
  if (!info->video) return std::unexpected(fmt::format("{} has no picture", shown));
  const auto& video = *info->video;

  Source s;
  s.path = path;
  s.size = size;
  if (!layers_still_codec(video.codec) && info->duration_pts) {
    const auto tb = info->duration_time_base.get();
    const double seconds = static_cast<double>(*info->duration_pts) *
                           static_cast<double>(tb.num()) / static_cast<double>(tb.den());
    if (seconds > 0) s.duration_s = seconds;
  }
  const bool quarter_turn = std::abs(video.rotation_deg % 180) == 90;
  s.width = quarter_turn ? video.height : video.width;
  s.height = quarter_turn ? video.width : video.height;
  s.has_audio = s.duration_s > 0 && !info->audio.empty();
  if (video.pix_fmt && layers_rgb_pixels(*video.pix_fmt))
    s.matrix = "rgb";
  else
    s.matrix = video.color.matrix;
  return s;
}

}  // namespace vx_jobs::layers
