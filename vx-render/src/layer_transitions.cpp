#include "vx_render/layer_transitions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "vx_core/files.hpp"
#include "vx_render/layers.hpp"

namespace vx_render::transitions {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLayerStage = "drawing a layer transition";

std::uint32_t layer_side_count(std::uint32_t n) {
  return std::clamp<std::uint32_t>(n, 1, 30);
}

// Kinds that move or blur pixels mix colours with their neighbours, so they
// draw on premultiplied pictures and take the drawn alpha; the kinds that
// paint in place keep the pictures' own alpha (or the painted area's).
bool layer_premultiplied(Kind kind) {
  switch (kind) {
    case Kind::Flash:
    case Kind::Glitch:
    case Kind::Circle:
    case Kind::Blob:
    case Kind::Tiles:
    case Kind::Torn:
    case Kind::Leak:
    case Kind::Dip:
      return false;
    default:
      return true;
  }
}

bool layer_paints_mask(Kind kind) {
  return kind == Kind::Circle || kind == Kind::Blob || kind == Kind::Tiles || kind == Kind::Torn;
}

}  // namespace

std::expected<std::vector<fs::path>, RenderError> extract_frames(
    const vx_media::sidecar::Sidecar& tools, const fs::path& work, const fs::path& clip,
    std::uint32_t start, std::uint32_t count, const std::string& prefix,
    const vx_media::sidecar::CancelToken* cancel) {
  const auto expected = frame_picture_paths(work, prefix, 0, count);
  std::error_code ec;
  for (const auto& p : expected) fs::remove(p, ec);
  vx_media::sidecar::RunOptions options;
  options.stage = kLayerStage;
  options.path = clip;
  options.cancel = cancel;
  options.timeout = std::chrono::seconds(300);
  auto run = tools.run(
      vx_media::sidecar::Tool::Ffmpeg,
      {"-v", "error", "-xerror", "-i", clip.string(), "-vf",
       fmt::format("select='gte(n\\,{})',scale=flags=accurate_rnd+full_chroma_int,format=rgba",
                   start),
       "-frames:v", std::to_string(count), "-fps_mode", "passthrough", "-start_number", "0",
       (work / fmt::format("{}_%03d.png", prefix)).string()},
      std::move(options));
  if (!run) return std::unexpected(RenderError(run.error()));
  for (const auto& p : expected)
    if (!fs::is_regular_file(p, ec))
      return std::unexpected(RenderError(RenderError::Verify{
          p, fmt::format("{} frames expected from {}", count, vx_media::error::display(clip))}));
  return expected;
}

LayerGraph layer_graph(const Transition& transition, const std::vector<fs::path>& a,
                       const std::vector<fs::path>& b, std::uint32_t w, std::uint32_t h,
                       std::int64_t rate_num, std::int64_t rate_den) {
  const Kind kind = transition.kind;
  const std::size_t m = a.size(), o = b.size();
  const auto [steps_a, steps_b] =
      frames(kind, static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(o));
  const bool pre = layer_premultiplied(kind);
  const std::string P = pre ? ",premultiply=inplace=1" : "";
  const std::string U = pre ? ",unpremultiply=inplace=1" : "";
  LayerGraph out;
  const auto input = [&out](const fs::path& p) {
    out.inputs.push_back(p);
    return out.inputs.size() - 1;
  };
  std::string& g = out.graph;
  for (std::size_t i = 0; i < m + o; ++i) {
    const std::string L = fmt::format("f{}", i);
    const bool on_a = i < m;
    Step step = on_a ? steps_a[i] : steps_b[i - m];
    step.color = transition.color;
    const fs::path& current = on_a ? a[i] : b[i - m];
    const fs::path& other = on_a ? b.front() : a.back();
    if (two_picture(kind)) {
      const std::size_t x = input(on_a ? current : a.back());
      const std::size_t y = input(on_a ? b.front() : current);
      g += fmt::format("[{0}:v]format=rgba{2}[{3}L];[{1}:v]format=rgba{2}[{3}R];", x, y, P, L);
    } else {
      g += fmt::format("[{}:v]format=rgba{}[{}];", input(current), P, L);
    }
    const std::size_t s = input(current);
    const std::size_t t = input(other);
    g += chain(kind, step, w, h, L);
    g += fmt::format(
        ";[{0}_o]format=rgba{1}[{0}c];[{2}:v]format=rgba,alphaextract,split[{0}ao][{0}ao2];[{3}:"
        "v]format=rgba,alphaextract[{0}ax];[{0}ao][{0}ax]blend=all_mode=lighten[{0}fp];",
        L, U, s, t);
    if (pre) {
      g += fmt::format(
          "[{0}c]split[{0}c1][{0}c2];[{0}c1]alphaextract[{0}ca];[{0}ca][{0}fp]blend=all_mode="
          "darken[{0}na];[{0}ao2]nullsink",
          L);
    } else if (layer_paints_mask(kind)) {
      // Drawn once on white and once on black: where both came out the same
      // the colour was painted, and there the frame is opaque.
      g += fmt::format(
          "[{0}c]null[{0}c2];color=c=white:s={1}x{2}:r=1:d=1,format=rgba[{0}W];color=c=black:s="
          "{1}x{2}:r=1:d=1,format=rgba[{0}K];{3};{4};[{0}W_o][{0}K_o]blend=all_mode=difference,"
          "format=gray,negate[{0}m];[{0}ao2][{0}m]blend=all_mode=lighten[{0}om];[{0}om][{0}fp]"
          "blend=all_mode=darken[{0}na]",
          L, w, h, chain(kind, step, w, h, L + "W"), chain(kind, step, w, h, L + "K"));
    } else {
      g += fmt::format("[{0}c]null[{0}c2];[{0}fp]nullsink;[{0}ao2]null[{0}na]", L);
    }
    g += fmt::format(";[{0}c2][{0}na]alphamerge,setsar=1[o{1}];", L, i);
  }
  for (std::size_t i = 0; i < m + o; ++i) g += fmt::format("[o{}]", i);
  g += fmt::format(
      "concat=n={}:v=1:a=0,tpad=stop=1:stop_mode=clone,setpts=N*{}/{}/TB,scale=out_color_matrix="
      "bt709:out_range=limited:flags=accurate_rnd+full_chroma_int,format=yuva444p10le,setparams="
      "color_primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv[v]",
      m + o, rate_den, rate_num);
  return out;
}

std::expected<void, RenderError> layer_picture(const vx_media::sidecar::Sidecar& tools,
                                               const fs::path& a, const fs::path& b,
                                               const Transition& transition, std::uint32_t w,
                                               std::uint32_t h, std::int64_t rate_num,
                                               std::int64_t rate_den, const fs::path& output,
                                               const fs::path& work,
                                               const vx_media::sidecar::CancelToken* cancel) {
  std::error_code ec;
  fs::create_directories(work, ec);
  if (ec) return std::unexpected(RenderError(RenderError::Io{"creating work dir", ec, work}));
  const std::uint32_t m = layer_side_count(transition.frames_a);
  const std::uint32_t o = layer_side_count(transition.frames_b);
  auto frames_a = extract_frames(tools, work, a, 0, m, "a", cancel);
  if (!frames_a) return std::unexpected(frames_a.error());
  auto frames_b = extract_frames(tools, work, b, m, o, "b", cancel);
  if (!frames_b) return std::unexpected(frames_b.error());
  const auto drawn = layer_graph(transition, *frames_a, *frames_b, w, h, rate_num, rate_den);
  const fs::path graph_file = work / "layer_transition.txt";
  if (auto written = vx_core::files::write_atomic(graph_file, drawn.graph); !written)
    return std::unexpected(RenderError(RenderError::Io{
        "writing the layer transition's graph",
        std::error_code(written.error().code, std::generic_category()), graph_file}));
  const fs::path part = work / "layer_transition.part.mov";
  fs::remove(part, ec);
  std::vector<std::string> args = {"-v", "error", "-xerror"};
  for (const auto& p : drawn.inputs) args.insert(args.end(), {"-i", p.string()});
  args.insert(args.end(), {"-/filter_complex", graph_file.string(), "-map", "[v]", "-r",
                           fmt::format("{}/{}", rate_num, rate_den)});
  const auto out = layers::alpha_prores_output(part);
  args.insert(args.end(), out.begin(), out.end());
  vx_media::sidecar::RunOptions options;
  options.stage = kLayerStage;
  options.path = output;
  options.cancel = cancel;
  options.timeout = std::chrono::seconds(600);
  auto run = tools.run(vx_media::sidecar::Tool::Ffmpeg, args, std::move(options));
  if (!run) return std::unexpected(RenderError(run.error()));
  fs::rename(part, output, ec);
  if (ec)
    return std::unexpected(
        RenderError(RenderError::Io{"keeping the layer transition", ec, output}));
  return {};
}

}  // namespace vx_render::transitions
