#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "vx_pipeline/combine.hpp"
#include "vx_render/tonemap.hpp"
#include "vx_vision/helper.hpp"

namespace vx_jobs::combine {

using vx_core::schema::media::Hdr;
using vx_core::schema::media::VideoInfo;

Fill fill_crop(std::uint32_t width, std::uint32_t height, std::uint32_t canvas_width,
               std::uint32_t canvas_height, const std::optional<Face>& face) {
  const double w0 = std::max<std::uint32_t>(width, 1);
  const double h0 = std::max<std::uint32_t>(height, 1);
  const double cw = canvas_width;
  const double ch = canvas_height;
  const double s = std::max(cw / w0, ch / h0);
  const double w = std::max({2 * std::round(w0 * s / 2), 2.0, cw});
  const double h = std::max({2 * std::round(h0 * s / 2), 2.0, ch});
  const double dx = w - cw;
  const double dy = h - ch;
  double x = dx / 2;
  double y = dy / 2;
  if (face) {
    // The face's centre at 42 % of the height, but never so low that the
    // top of the head leaves less than 8 % above it.
    y = std::min(std::clamp(h * face->y - 0.42 * ch, 0.0, dy),
                 std::max(h * face->top - 0.08 * ch, 0.0));
    x = std::clamp(w * face->x - cw / 2, 0.0, dx);
  }
  auto even_floor = [](double v) { return static_cast<std::uint32_t>(2 * std::floor(v / 2)); };
  return Fill{{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)},
              {even_floor(x), even_floor(y)}};
}

std::optional<Face> face_in(const std::vector<vx_vision::Frame>& frames) {
  std::vector<double> xs;
  std::vector<double> ys;
  std::vector<double> tops;
  for (const auto& frame : frames) {
    const vx_vision::Rect* best = nullptr;
    for (const auto& face : frame.faces) {
      if (face.box.c < 0.5) continue;
      if (best == nullptr || face.box.w * face.box.h >= best->w * best->h) best = &face.box;
    }
    if (best == nullptr) continue;
    // The helper's boxes stand on the bottom edge; ours hang from the top.
    const double top = 1 - (best->y + best->h);
    xs.push_back(best->x + best->w / 2);
    ys.push_back(top + best->h / 2);
    tops.push_back(top);
  }
  if (xs.empty()) return std::nullopt;
  auto median = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  return Face{median(xs), median(ys), median(tops)};
}

std::optional<Face> face_of(const std::filesystem::path& recording) {
  if (!vx_vision::available()) return std::nullopt;
  auto seen = vx_vision::observe(recording, 2, [] { return false; });
  if (!seen) return std::nullopt;
  return face_in(seen->frames);
}

std::expected<std::string, std::string> to_bt709(const VideoInfo& video) {
  std::optional<bool> pq;
  const auto& transfer = video.color.transfer;
  if (transfer == "smpte2084")
    pq = true;
  else if (transfer == "arib-std-b67")
    pq = false;
  else if (video.hdr == Hdr::Pq)
    pq = true;
  else if (video.hdr == Hdr::Hlg || video.hdr == Hdr::DolbyVision)
    pq = false;
  if (pq) {
    auto lut = vx_render::tonemap::ensure_lut(*pq);
    if (!lut) return std::unexpected(fmt::format("tone-mapping LUT: {}", lut.error().message()));
    return vx_render::tonemap::sdr_filter(video, *lut);
  }
  const std::string& m = video.color.matrix.value_or("");
  const char* matrix = m == "bt470bg" || m == "smpte170m" ? "bt601"
                       : m == "smpte240m"                 ? "smpte240m"
                       : m == "fcc"                       ? "fcc"
                                                          : "bt709";
  return fmt::format(
      "scale=in_color_matrix={}:in_range={}:out_color_matrix=bt709:out_range=limited,format="
      "yuv420p,setparams=color_primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv",
      matrix, video.color.range == "pc" ? "full" : "limited");
}

std::expected<std::string, std::string> clip_chain(const BuiltClip& clip, const Canvas& canvas) {
  if (!clip.scale || !clip.crop)
    return std::unexpected(fmt::format("{} wasn't normalized", clip.name));
  if (!clip.media.video) return std::unexpected(fmt::format("{} has no picture", clip.name));
  auto colour = to_bt709(*clip.media.video);
  if (!colour) return std::unexpected(colour.error());
  const std::int64_t start = clip.range ? clip.range->from_frame : 0;
  return fmt::format(
      "scale={}:{}:flags=lanczos,crop={}:{}:{}:{},setsar=1,fps={}/{},tpad=stop_mode=clone:stop=-1,"
      "trim=start_frame={}:end_frame={},setpts=PTS-STARTPTS,{}",
      (*clip.scale)[0], (*clip.scale)[1], canvas.width, canvas.height, (*clip.crop)[0],
      (*clip.crop)[1], canvas.fps[0], canvas.fps[1], start, start + clip.frames, *colour);
}

std::optional<Originals> originals_from(const Built& built, const Canvas& canvas) {
  if (built.mode != "normalized") return std::nullopt;
  Originals out;
  out.fps = canvas.fps;
  for (const BuiltClip& clip : built.clips) {
    auto chain = clip_chain(clip, canvas);
    if (!chain) return std::nullopt;
    out.chains.push_back(std::move(*chain));
  }
  out.paths = source_paths(built.clips);
  return out;
}

std::optional<Originals> originals(const std::filesystem::path& video) {
  auto manifest = load(video);
  if (!manifest || !manifest->built) return std::nullopt;
  return originals_from(*manifest->built, manifest->canvas.value_or(manifest->built->canvas));
}

}  // namespace vx_jobs::combine
