#include "vx_render/caption_layer.hpp"

#include <fmt/format.h>

#include "vx_core/files.hpp"
#include "vx_render/layers.hpp"
#include "vx_render/support.hpp"

namespace vx_render::video {
namespace {

namespace fs = std::filesystem;

void caption_layer_remove(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

}  // namespace

std::string caption_pass_chain(const CaptionPasses& d, const std::string& colour,
                               const std::string& tag) {
  std::string out = fmt::format("color=c={}:s={}x{}:r={}/{}:d={:.6f},format=rgb24", colour, d.width,
                                d.height, d.rate_num, d.rate_den, d.duration);
  if (d.offset != 0) out += fmt::format(",setpts=PTS+{}", d.offset);
  if (!d.select.empty()) out += fmt::format(",select='{}'", d.select);
  for (const auto& pass : d.passes) {
    // The layer carries captions only; looks belong to the picture.
    Subtitles bare = pass;
    bare.look.reset();
    const std::string chain = bare.chain();
    std::string tagged;
    tagged.reserve(chain.size());
    for (char c : chain) {
      tagged.push_back(c);
      if (c == '[') tagged += tag;
    }
    out += tagged;
  }
  return out + ",format=rgb24";
}

std::string caption_passes_at(const CaptionPasses& d) {
  return caption_pass_chain(d, "black", "k") + "[cl_B];" + caption_pass_chain(d, "white", "w") +
         "[cl_W];[cl_B]split[cl_B1][cl_B2];[cl_W]extractplanes=g[cl_Wg];[cl_B1]extractplanes=g[cl_"
         "Bg];[cl_Wg][cl_Bg]blend=all_expr='255-(A-B)'[cl_al]";
}

std::expected<void, RenderError> caption_layer_from(const vx_media::sidecar::Sidecar& tools,
                                                    const CaptionPasses& passes,
                                                    const fs::path& output,
                                                    const std::function<void(float)>& progress) {
  CaptionPasses unselected = passes;
  unselected.select.clear();
  const std::string graph =
      caption_passes_at(unselected) +
      ";[cl_B2][cl_al]alphamerge,setparams=alpha_mode=premultiplied,unpremultiply=inplace=1,scale="
      "out_color_matrix=bt709:out_range=limited,format=yuva444p10le,setparams=color_primaries="
      "bt709:color_trc=bt709:colorspace=bt709:range=tv" +
      (passes.offset != 0 ? ",setpts=PTS-STARTPTS" : "") + "[v]";
  fs::path graph_file = output;
  graph_file.replace_extension("graph.txt");
  if (auto w = vx_core::files::write_atomic(graph_file, graph); !w)
    return std::unexpected(RenderError(
        RenderError::Io{"writing the caption layer's graph",
                        std::error_code(w.error().code, std::generic_category()), graph_file}));
  fs::path part = output;
  part += ".part.mov";
  caption_layer_remove(part);

  vx_media::sidecar::RunOptions options;
  options.stage = "drawing the captions layer";
  options.path = output;
  options.timeout = std::chrono::seconds(3600);
  for (const auto& pass : passes.passes) {
    const auto files = pass.files();
    options.filter_files.insert(options.filter_files.end(), files.begin(), files.end());
  }
  const double micros = passes.duration * 1e6;
  options.on_progress = [&](const vx_media::sidecar::Progress& p) {
    if (!progress) return;
    if (auto f = render_progress(p.out_time_us, micros)) progress(*f);
  };
  std::vector<std::string> args{"-nostdin",          "-v",   "error", "-xerror", "-/filter_complex",
                                graph_file.string(), "-map", "[v]"};
  const auto out = layers::alpha_prores_output(part);
  args.insert(args.end(), out.begin(), out.end());
  auto run =
      tools.run_streaming(vx_media::sidecar::Tool::Ffmpeg, args, std::move(options),
                          [](std::string_view) -> std::expected<void, std::string> { return {}; });
  caption_layer_remove(graph_file);
  if (!run) {
    caption_layer_remove(part);
    return std::unexpected(RenderError(std::move(run.error())));
  }
  std::error_code ec;
  fs::rename(part, output, ec);
  if (ec)
    return std::unexpected(
        RenderError(RenderError::Io{"finishing the captions layer", ec, output}));
  return {};
}

std::expected<void, RenderError> caption_layer(const vx_media::sidecar::Sidecar& tools,
                                               CaptionPasses passes, const fs::path& output,
                                               const std::function<void(float)>& progress) {
  passes.offset = 0;
  return caption_layer_from(tools, passes, output, progress);
}

}  // namespace vx_render::video
