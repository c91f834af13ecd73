// Drawing chosen output frames of the caption layers as transparent
// pictures: one ffmpeg run draws them over black and white (the caption
// renderer draws only opaque pictures), reads the alpha from the difference,
// and hands every frame both as a PNG and as raw pixels, whose digest names
// the picture.

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "vx_core/digest.hpp"
#include "vx_core/files.hpp"
#include "vx_captions/caption_frames.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/caption_layer.hpp"

namespace vx_jobs::caption_frames {

namespace fs = std::filesystem;

namespace {

// Neighbouring frames joined into ranges, for a short selection expression.
std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges_of(
    std::span<const std::uint64_t> frames) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  for (std::uint64_t f : frames) {
    if (!out.empty() && out.back().second + 1 == f)
      out.back().second = f;
    else
      out.emplace_back(f, f);
  }
  return out;
}

bool any_visible(std::string_view rgba) {
  for (std::size_t i = 3; i < rgba.size(); i += 4)
    if (rgba[i] != 0) return true;
  return false;
}

}  // namespace

std::expected<DrawnFrames, std::string> draw_frames(
    const vx_media::sidecar::Sidecar& tools, std::span<const vx_render::video::Subtitles> layers,
    std::uint32_t out_width, std::uint32_t out_height, std::int64_t num, std::int64_t den,
    std::span<const std::uint64_t> frames, std::uint32_t width, std::uint32_t height,
    const fs::path& work, const vx_media::sidecar::CancelToken* cancel, const fs::path& folder) {
  DrawnFrames out;
  if (frames.empty()) return out;
  std::error_code ec;
  const fs::path shots = work / "caption_frames";
  fs::remove_all(shots, ec);
  fs::create_directories(shots, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", shots.string(), ec.message()));

  vx_render::video::CaptionPasses passes;
  passes.rate_num = num;
  passes.rate_den = std::max<std::int64_t>(den, 1);
  passes.width = out_width;
  passes.height = out_height;
  passes.duration = static_cast<double>(frames.back() + 2) * static_cast<double>(passes.rate_den) /
                    static_cast<double>(num);
  const auto ranges = ranges_of(frames);
  passes.select = balanced_sum(select_terms(ranges, 0));
  passes.passes.assign(layers.begin(), layers.end());
  const std::string graph =
      vx_render::video::caption_passes_at(passes) +
      fmt::format(
          ";[cl_B2][cl_al]alphamerge,setparams=alpha_mode=premultiplied,unpremultiply=inplace=1,"
          "scale={}:{}:flags=lanczos,format=rgba,split[cf_png][cf_raw]",
          width, height);
  const fs::path graph_file = work / "caption_frames.graph.txt";
  if (auto w = vx_core::files::write_atomic(graph_file, graph); !w)
    return std::unexpected(w.error().text());

  vx_media::sidecar::RunOptions options;
  options.stage = "drawing caption frames";
  options.path = work;
  options.cancel = cancel;
  options.timeout = std::chrono::seconds(1800);
  for (const auto& layer : layers) {
    const auto files = layer.files();
    options.filter_files.insert(options.filter_files.end(), files.begin(), files.end());
  }
  std::string raw;
  auto ran = tools.run_streaming(vx_media::sidecar::Tool::Ffmpeg,
                                 {"-nostdin",
                                  "-v",
                                  "error",
                                  "-/filter_complex",
                                  graph_file.string(),
                                  "-map",
                                  "[cf_png]",
                                  "-fps_mode",
                                  "passthrough",
                                  "-f",
                                  "image2",
                                  "-c:v",
                                  "png",
                                  (shots / "f_%06d.png").string(),
                                  "-map",
                                  "[cf_raw]",
                                  "-fps_mode",
                                  "passthrough",
                                  "-f",
                                  "rawvideo",
                                  "-pix_fmt",
                                  "rgba",
                                  "-"},
                                 std::move(options),
                                 [&](std::string_view chunk) -> std::expected<void, std::string> {
                                   raw.append(chunk);
                                   return {};
                                 });
  fs::remove(graph_file, ec);
  if (!ran) return std::unexpected(ran.error().message());

  const std::size_t frame_bytes = static_cast<std::size_t>(width) * height * 4;
  const fs::path pics = folder / "pics";
  for (std::size_t k = 0; k < frames.size() && (k + 1) * frame_bytes <= raw.size(); ++k) {
    const std::string_view pixels(raw.data() + k * frame_bytes, frame_bytes);
    if (!any_visible(pixels)) {
      out[frames[k]] = std::nullopt;
      continue;
    }
    const std::string file = vx_core::digest::blake3_hex({pixels}).substr(0, 20) + ".png";
    const fs::path shot = shots / fmt::format("f_{:06}.png", k + 1);
    // Equal pictures are stored once; one that is there stays untouched.
    if (!fs::exists(pics / file, ec)) {
      fs::path part = pics / file;
      part += ".part";
      fs::copy_file(shot, part, fs::copy_options::overwrite_existing, ec);
      if (!ec) fs::rename(part, pics / file, ec);
      if (ec) return std::unexpected(fmt::format("{}: {}", (pics / file).string(), ec.message()));
    }
    out[frames[k]] = file;
  }
  fs::remove_all(shots, ec);
  return out;
}

}  // namespace vx_jobs::caption_frames
