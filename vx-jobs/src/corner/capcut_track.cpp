#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "vx_core/files.hpp"
#include "vx_core/int128.hpp"
#include "vx_jobs/corner/corner_render.hpp"

namespace vx_jobs::corner::render {

namespace fs = std::filesystem;
using vx_core::i128;
using vx_media::sidecar::RunOptions;
using vx_media::sidecar::Tool;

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

std::expected<CapcutTrack, std::string> capcut_track(const vx_media::sidecar::Sidecar& tools,
                                                     const vx_core::schema::media::MediaInfo& media,
                                                     const vx_core::schema::plan::EditPlan& plan,
                                                     const Layout& layout, const fs::path& folder,
                                                     const vx_media::sidecar::CancelToken* cancel) {
  if (auto made = vx_core::files::create_folders(folder); !made)
    return std::unexpected(made.error().text());
  CornerRender job;
  job.layout = layout;
  job.tools = &tools;
  job.cancel = cancel;
  job.media = media;
  job.plan = plan;
  job.canvas = {std::nullopt, 1080, 1920};
  const auto [num, den] = layout.cut.fps;
  const fs::path video = folder / "corner_speaker_layer.mov";
  const fs::path part = folder / "corner_speaker_layer.mov.part";
  const std::vector<std::string> args{"-nostdin",
                                      "-v",
                                      "error",
                                      "-f",
                                      "rawvideo",
                                      "-pix_fmt",
                                      "rgba",
                                      "-s",
                                      "1080x1920",
                                      "-r",
                                      fmt::format("{}/{}", num, den),
                                      "-i",
                                      "pipe:0",
                                      "-c:v",
                                      "prores_ks",
                                      "-profile:v",
                                      "4",
                                      "-pix_fmt",
                                      "yuva444p10le",
                                      "-vendor",
                                      "apl0",
                                      "-f",
                                      "mov",
                                      part.string()};
  std::atomic<std::uint64_t> done{0};
  RunOptions options;
  options.stage = "rendering";
  options.path = media.path;
  options.cancel = cancel;
  options.timeout = std::chrono::seconds(3600);
  options.stdin_writer = [&](vx_media::sidecar::StdinWriter& writer) {
    return feed_speaker(job, 0, layout.cut.frames, 2, false, writer, done);
  };
  auto ran =
      tools.run_streaming(Tool::Ffmpeg, args, options,
                          [](std::string_view) -> std::expected<void, std::string> { return {}; });
  std::error_code ec;
  if (!ran) {
    fs::remove(part, ec);
    return std::unexpected(ran.error().message());
  }
  fs::rename(part, video, ec);
  if (ec) return std::unexpected(ec.message());
  return CapcutTrack{video, capcut_clips(layout), layout.cover};
}

}  // namespace vx_jobs::corner::render
