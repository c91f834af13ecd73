#include <fmt/format.h>

#include "vx_looks/corner/corner_render.hpp"
#include "vx_export/export_video.hpp"

namespace vx_jobs::export_ {

namespace fs = std::filesystem;
namespace video = vx_render::video;

bool takes_corner(ExportKind kind) {
  return kind == ExportKind::Prores || kind == ExportKind::Social || kind == ExportKind::SocialHevc;
}

ExportOutcome corner_outcome(const std::expected<video::Rendered, std::string>& rendered,
                             ExportKind kind) {
  if (!rendered) return ExportOutcome::failed(kind, rendered.error());
  return ExportOutcome{kind,
                       true,
                       rendered->path,
                       fmt::format("{} \xC2\xB7 Green Screen \xC2\xB7 {} frames, verified.",
                                   rendered->encoder_label, rendered->frames),
                       rendered->notes,
                       std::nullopt};
}

ExportOutcome VideoExports::corner(ExportKind kind, const fs::path& output,
                                   const Fraction& progress) const {
  namespace cr = corner::render;
  const auto& layout = *in_.request.corner;
  cr::CornerRender job;
  job.layout = layout;
  job.audio = audio_path();
  job.audio_samples = static_cast<std::uint64_t>(audio_frames_);
  job.audio_codec = std::string(pcm_codec(format_));
  job.work_dir = in_.work / "corner";
  job.output = output;
  job.tools = in_.audio.runner;
  job.cancel = in_.audio.cancel;
  job.media = in_.audio.media;
  job.plan = in_.audio.plan;
  job.clip_colours = in_.clip_colours;
  job.subtitles = in_.captions;
  job.choice = render_choice(kind, in_.request, in_.look_name.has_value());
  job.mp4 = kind != ExportKind::Prores;
  job.canvas = {in_.request.crop_y_permille, in_.request.width, in_.request.height};
  job.chunks = cr::default_chunks();
  if (layers_) {
    const auto [num, den] = layout.cut.fps;
    const double seconds = num > 0 ? double(layout.cut.frames) * double(den) / double(num) : 0.0;
    auto bundled = layers_->bundled(*in_.audio.runner, in_.work, num, den, seconds);
    if (!bundled) return ExportOutcome::failed(kind, bundled.error().message());
    job.layers = std::move(*bundled);
  }
  auto made = cr::render(job, [&](float f) {
    if (progress) progress(f);
  });
  if (!made) return corner_outcome(std::unexpected(made.error()), kind);
  return corner_outcome(video::Rendered{output, made->encoder, {}, made->frames, 0}, kind);
}

}  // namespace vx_jobs::export_
