#include <algorithm>

#include "vx_looks/corner/corner_render.hpp"

namespace vx_jobs::corner::render {

std::vector<bool> shown_frames(const Layout& layout, std::uint64_t s, std::uint64_t e) {
  std::vector<bool> shown(e > s ? e - s : 0, false);
  for (const auto& g : layout.segments)
    if (!g.blank())
      for (std::uint64_t f = std::max(g.start, s); f < std::min(g.end, e); ++f) shown[f - s] = true;
  return shown;
}

compose::Geometry measured_geometry(const vx_media::sidecar::Sidecar& tools,
                                    const vx_core::schema::plan::EditPlan& plan,
                                    const Layout& layout) {
  auto cut = layout.cut;
  cut.faces.resize(cut.frames);
  return compose::geometry(tools, plan, layout.masks, cut, std::nullopt);
}

CornerRender with_geometry(const CornerRender& job) {
  CornerRender out = job;
  if (!out.layout.geometry && out.tools)
    out.layout.geometry = measured_geometry(*out.tools, out.plan, out.layout);
  return out;
}

std::optional<std::string> feed_speaker(const CornerRender& job, std::uint64_t s, std::uint64_t e,
                                        std::uint32_t threads, bool full,
                                        vx_media::sidecar::StdinWriter& writer,
                                        std::atomic<std::uint64_t>& done) {
  auto speaker = speaker_of(*job.tools, job.media, job.plan, job.layout);
  speaker.colours = job.clip_colours;
  const auto shown = shown_frames(job.layout, 0, job.layout.cut.frames);
  auto built = compose::build(
      speaker, [&](std::uint64_t f) { return f < shown.size() && shown[f]; }, full, s, e,
      job.canvas.width, job.canvas.height, job.canvas, threads,
      [cancel = job.cancel] { return cancel && cancel->is_cancelled(); },
      [&](std::uint64_t, std::string_view bytes) -> std::optional<std::string> {
        if (auto ec = writer.write_all(bytes)) return "encoding: " + ec.message();
        ++done;
        return std::nullopt;
      });
  if (!built) return built.error();
  return std::nullopt;
}

}  // namespace vx_jobs::corner::render
