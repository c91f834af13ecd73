#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "vx_core/files.hpp"
#include "vx_core/int128.hpp"
#include "vx_looks/corner/corner_render.hpp"

namespace vx_jobs::corner::render {

namespace fs = std::filesystem;
using vx_core::i128;

std::int64_t frame_us(std::uint64_t frame, std::int64_t fps_num, std::int64_t fps_den) {
  if (fps_num == 0) return 0;
  const i128 q = i128{static_cast<std::int64_t>(frame)} * fps_den * 1'000'000 / fps_num;
  if (q > i128{std::numeric_limits<std::int64_t>::max()} ||
      q < i128{std::numeric_limits<std::int64_t>::min()})
    return 0;
  return static_cast<std::int64_t>(q);
}

std::vector<CapcutClip> capcut_clips(const Layout& layout) {
  const auto [num, den] = layout.cut.fps;
  std::vector<CapcutClip> clips;
  for (const auto& g : layout.segments) {
    if (g.blank()) continue;
    const Content& c = *g.content;
    const std::int64_t start = frame_us(g.start, num, den);
    clips.push_back({c.path, c.still ? 0 : std::llround(c.in_point * 1e6), start,
                     frame_us(g.end, num, den) - start, c.number, false, c.still});
  }
  return clips;
}

compose::Speaker speaker_of(const vx_media::sidecar::Sidecar& tools,
                            const vx_core::schema::media::MediaInfo& media,
                            const vx_core::schema::plan::EditPlan& plan, const Layout& layout) {
  compose::Speaker speaker;
  speaker.tools = &tools;
  speaker.media = media;
  speaker.plan = plan;
  speaker.crop_x = layout.cover;
  speaker.masks = layout.masks;
  speaker.cut = layout.cut;
  speaker.cut.faces.resize(layout.cut.frames);
  speaker.geometry = layout.geometry ? *layout.geometry : measured_geometry(tools, plan, layout);
  speaker.place = layout.speaker_place;
  return speaker;
}

std::expected<CapcutTrack, std::string> capcut_track(const vx_media::sidecar::Sidecar& tools,
                                                     const vx_core::schema::media::MediaInfo& media,
                                                     const vx_core::schema::plan::EditPlan& plan,
                                                     const Layout& layout, const fs::path& folder,
                                                     const vx_media::sidecar::CancelToken* cancel) {
  if (auto made = vx_core::files::create_folders(folder); !made)
    return std::unexpected(made.error().text());
  const fs::path video = folder / "corner_speaker_layer.mov";
  const auto speaker = speaker_of(tools, media, plan, layout);
  const auto shown = shown_frames(layout, 0, layout.cut.frames);
  auto made = compose::layer_video(
      speaker, [&](std::uint64_t f) { return f < shown.size() && shown[f]; }, 1080, 1920, true,
      video, cancel, nullptr);
  if (made) return std::unexpected(std::move(*made));
  return CapcutTrack{video, capcut_clips(layout), layout.cover};
}

}  // namespace vx_jobs::corner::render
