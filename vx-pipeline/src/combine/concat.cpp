#include <fmt/format.h>

#include <utility>
#include "vx_media/concat.hpp"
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
  std::vector<vx_media::concat::Entry> entries;
  for (const auto& clip : clips) {
    const double seconds = static_cast<double>(clip.frames) * static_cast<double>(canvas.fps[1]) /
                           static_cast<double>(canvas.fps[0]);
    entries.push_back({clip.path, std::nullopt, std::nullopt, fmt::format("{:.6f}", seconds)});
  }
  auto list = vx_media::concat::list(entries);
  if (list) return std::move(*list);
  const std::string& name = clips[list.error().entry].name;
  if (list.error().why == vx_media::concat::Refused::Why::line_break)
    return std::unexpected(
        fmt::format("writing the clip list: {} has a line break in its name", name));
  return std::unexpected(fmt::format("writing the clip list: {} isn't an absolute path", name));
}

}  // namespace vx_jobs::combine
