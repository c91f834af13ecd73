#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "vx_jobs/corner/corner_render.hpp"
#include "vx_render/plate.hpp"

namespace vx_jobs::corner::render {

namespace video = vx_render::video;
using vx_media::sidecar::RunOptions;
using vx_media::sidecar::Tool;

namespace {

constexpr std::string_view kPlateEnd = ",format=bgra[plate]";

// The edited picture as the speaker layer: the plate with the cut-out's
// masks as its alpha, as RGBA frames of the output size.
std::expected<std::vector<std::string>, std::string> speaker_args(const CornerRender& job,
                                                                  std::uint64_t s, std::uint64_t e,
                                                                  std::uint32_t threads) {
  const auto [num, den] = job.layout.cut.fps;
  std::optional<std::vector<video::ClipColor>> colours;
  if (!job.clip_colours.empty()) colours = job.clip_colours;
  auto plate = video::plate_args(job.plan, job.media, job.layout.cover, num, den, true, threads,
                                 std::pair{s, e}, std::nullopt, job.canvas, colours);
  if (!plate) return std::unexpected(plate.error().message());
  auto args = std::move(plate->args);
  auto graph = std::find(args.begin(), args.end(), "-filter_complex");
  if (graph == args.end() || graph + 1 == args.end() || !(graph + 1)->ends_with(kPlateEnd))
    return std::unexpected(std::string("the speaker's picture has no plate"));
  auto& text = *(graph + 1);
  text.resize(text.size() - kPlateEnd.size());
  // The plate's only input is the edited source, so the masks are input 1.
  text += fmt::format(
      ",format=rgba,setpts=PTS-STARTPTS[plate];[1:v]scale={}:{}:flags=area,format=gray,trim=start_"
      "frame={}:end_frame={},setpts=PTS-STARTPTS[mask];[plate][mask]alphamerge[layer]",
      job.canvas.width, job.canvas.height, s, e);
  const auto at = graph - args.begin();
  args.insert(args.begin() + at, {"-i", job.layout.masks.string()});
  for (auto& arg : args) {
    if (arg == "[plate]") arg = "[layer]";
    if (arg == "bgra") arg = "rgba";
  }
  return args;
}

}  // namespace

std::vector<bool> shown_frames(const Layout& layout, std::uint64_t s, std::uint64_t e) {
  std::vector<bool> shown(e > s ? e - s : 0, false);
  for (const auto& g : layout.segments)
    if (!g.blank())
      for (std::uint64_t f = std::max(g.start, s); f < std::min(g.end, e); ++f) shown[f - s] = true;
  return shown;
}

std::optional<std::string> feed_speaker(const CornerRender& job, std::uint64_t s, std::uint64_t e,
                                        std::uint32_t threads, bool full,
                                        vx_media::sidecar::StdinWriter& writer,
                                        std::atomic<std::uint64_t>& done) {
  auto args = speaker_args(job, s, e, threads);
  if (!args) return args.error();
  const auto shown = shown_frames(job.layout, s, e);
  const std::size_t frame_bytes = std::size_t{job.canvas.width} * job.canvas.height * 4;
  std::string frame;
  std::uint64_t sent = 0;
  RunOptions options;
  options.stage = "rendering";
  options.path = job.media.path;
  options.cancel = job.cancel;
  options.timeout = std::chrono::seconds(3600);
  auto sink = [&](std::string_view bytes) -> std::expected<void, std::string> {
    while (!bytes.empty()) {
      const std::size_t take = std::min(bytes.size(), frame_bytes - frame.size());
      frame.append(bytes.substr(0, take));
      bytes.remove_prefix(take);
      if (frame.size() < frame_bytes) break;
      if (sent < shown.size() && !shown[sent]) {
        if (full)
          for (std::size_t p = 3; p < frame.size(); p += 4) frame[p] = static_cast<char>(0xFF);
        else
          std::fill(frame.begin(), frame.end(), '\0');
      }
      if (auto ec = writer.write_all(frame)) return std::unexpected("encoding: " + ec.message());
      frame.clear();
      ++sent;
      ++done;
    }
    return {};
  };
  auto ran = job.tools->run_streaming(Tool::Ffmpeg, *args, options, sink);
  if (!ran) return ran.error().message();
  if (sent < e - s)
    return fmt::format("the speaker frames ended at {} of {}", s + sent, job.layout.cut.frames);
  return std::nullopt;
}

}  // namespace vx_jobs::corner::render
