#include <fmt/format.h>

#include "vx_pipeline/combine.hpp"

namespace vx_jobs::combine {
namespace {

// The same picture format: what a stream copy needs to join files.
bool same_video_format(const vx_core::schema::media::VideoInfo& a,
                       const vx_core::schema::media::VideoInfo& b) {
  return a.codec == b.codec && a.width == b.width && a.height == b.height &&
         a.rotation_deg == b.rotation_deg && a.pix_fmt == b.pix_fmt &&
         a.avg_frame_rate == b.avg_frame_rate && a.is_vfr == b.is_vfr && a.color == b.color &&
         a.hdr == b.hdr;
}

}  // namespace

bool copy_mode(const std::vector<std::pair<ClipEntry, vx_core::schema::media::MediaInfo>>& clips,
               const std::optional<Canvas>& canvas) {
  if (canvas || clips.empty() || !clips.front().second.video) return false;
  const auto& first = *clips.front().second.video;
  return std::all_of(clips.begin(), clips.end(), [&](const auto& clip) {
    return !clip.first.range && clip.second.video && same_video_format(*clip.second.video, first);
  });
}

std::expected<std::string, std::string> concat_list(const std::vector<BuiltClip>& clips,
                                                    const Canvas& canvas) {
  std::string list = "ffconcat version 1.0\n";
  for (const auto& clip : clips) {
    const std::string& path = clip.path.native();
    // The list is read line by line and a relative entry would be taken from
    // the list's own folder: neither can name the recording safely.
    if (path.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos)
      return std::unexpected(
          fmt::format("writing the clip list: {} has a line break in its name", clip.name));
    if (!clip.path.is_absolute())
      return std::unexpected(
          fmt::format("writing the clip list: {} isn't an absolute path", clip.name));
    // Inside single quotes everything is taken as it is but the quote
    // itself, which closes, is escaped and opens again. "file:" keeps a name
    // like "concat:..." or "http:..." from being read as a protocol.
    std::string quoted;
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    list += fmt::format("file 'file:{}'\n", quoted);
    double seconds = static_cast<double>(clip.frames) * static_cast<double>(canvas.fps[1]) /
                     static_cast<double>(canvas.fps[0]);
    list += fmt::format("duration {:.6f}\n", seconds);
  }
  return list;
}

}  // namespace vx_jobs::combine
