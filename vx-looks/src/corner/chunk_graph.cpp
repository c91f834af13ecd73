#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "vx_looks/corner/corner_render.hpp"
#include "vx_looks/corner/render_items.hpp"

namespace vx_jobs::corner::render {

namespace {

constexpr std::string_view kNorm =
    "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p,setparams=color_primaries=bt709:"
    "color_trc=bt709:colorspace=bt709:range=tv";

std::int64_t nearest(double v) {
  return static_cast<std::int64_t>(std::llround(v));
}

std::int64_t in_i32(std::int64_t v, std::int64_t fallback) {
  return v >= std::numeric_limits<std::int32_t>::min() &&
                 v <= std::numeric_limits<std::int32_t>::max()
             ? v
             : fallback;
}

struct Frame {
  double fr = 30;
  double w = 0, h = 0;
  std::string rate;
  std::int64_t num = 30, den = 1;
};

// The content scaled into its box and turned, laid over black; the
// segment's own normalisation now follows the overlay.
void boxed(std::string& graph, const Content& g, const BoxSize& size, const Frame& f,
           const std::string& label, double dur) {
  const double wp = std::max(f.w, 1e-9), hp = std::max(f.h, 1e-9);
  double w = 0, h = 0;
  if (size.form == 1) {
    w = size.a * std::min(f.w, f.h);
    h = size.b ? *size.b * std::min(f.w, f.h) : size.a * std::min(f.w, f.h) * f.h / wp;
  } else if (size.b) {
    h = size.a * *size.b;
    w = size.a * *size.b * f.w / hp;
  } else {
    w = size.c * f.w;
    h = size.c * f.h;
  }
  const std::int64_t bw = std::max<std::int64_t>(nearest(w * 0.5) * 2, 2);
  const std::int64_t bh = std::max<std::int64_t>(nearest(h * 0.5) * 2, 2);
  std::int64_t ow = bw, oh = bh;
  std::string rot;
  double r = std::fmod(g.angle, 360.0);
  if (r < 0) r += 360;
  if (r > 0.000001) {
    const double t = g.angle * 0.017453292519943295;
    const double bwd = double(bw), bhd = double(bh);
    ow = std::max<std::int64_t>(
        nearest((std::abs(bwd * std::cos(t)) + std::abs(bhd * std::sin(t)) + 1) * 0.5) * 2, 2);
    oh = std::max<std::int64_t>(
        nearest((std::abs(bwd * std::sin(t)) + std::abs(bhd * std::cos(t)) + 1) * 0.5) * 2, 2);
    rot = fmt::format(",format=rgba,rotate=a={:.8f}:ow={}:oh={}:c=black@0", t, ow, oh);
  }
  const auto x = nearest(g.cx * f.w - double(ow) * 0.5);
  const auto y = nearest(g.cy * f.h - double(oh) * 0.5);
  const auto ending = graph.rfind(fmt::format(",{}[{}];", kNorm, label));
  if (ending != std::string::npos) graph.resize(ending);
  graph += fmt::format(
      ",scale={0}:{1}:flags=lanczos{2}[{3}t];color=c=black:s={4}x{5}:r={6}/{7}:d={8:.6f}[{3}k];[{"
      "3}k][{3}t]overlay=x={9}:y={10}:shortest=1,{11}[{3}];",
      bw, bh, rot, label, f.w, f.h, f.num, f.den, dur + 0.5, x, y, kNorm);
}

// The chain of one segment's part inside the chunk, labelled `label`.
void segment_chain(std::string& graph, std::vector<std::string>& inputs, const Segment& g,
                   std::uint64_t a, std::uint64_t b, std::size_t k, const Frame& f) {
  const std::uint64_t n = b - a;
  const double dur = double(n) / f.fr;
  const std::string label = fmt::format("s{}", k);
  if (g.blank()) {
    inputs.insert(inputs.end(), {"-f", "lavfi", "-i",
                                 fmt::format("color=c=black:s={}x{}:r={}/{}:d={:.6f}", f.w, f.h,
                                             f.num, f.den, dur + 0.5)});
    graph += fmt::format("[{}:v]trim=end_frame={},setpts=PTS-STARTPTS,{}[{}];", k, n, kNorm, label);
    return;
  }
  const Content& c = *g.content;
  const std::uint64_t o1 = a - g.start, o2 = b - g.start;
  if (c.still) {
    const double fx = c.focus ? (*c.focus)[0] : 0.5, fy = c.focus ? (*c.focus)[1] : 0.5;
    inputs.insert(inputs.end(),
                  {"-loop", "1", "-framerate", f.rate, "-t",
                   fmt::format("{:.6f}", double(o2) / f.fr + 0.5), "-i", c.path.string()});
    graph += fmt::format(
        "[{0}:v]scale={1}:{2}:force_original_aspect_ratio=increase:flags=lanczos,crop={1}:{2}:(iw-{"
        "1})*{3:.4f}:(ih-{2})*{4:.4f},setsar=1,zoompan=z='1+0.08*on/{5}':x='(iw-iw/zoom)*{3:.4f}':"
        "y='(ih-ih/zoom)*{4:.4f}':d=1:s={1}x{2}:fps={6}/{7},trim=start_frame={8}:end_frame={9},"
        "setpts=PTS-STARTPTS,{10}[{11}];",
        k, f.w, f.h, fx, fy, g.end - g.start, f.num, f.den, o1, o2, kNorm, label);
  } else {
    inputs.insert(inputs.end(),
                  {"-stream_loop", "-1", "-ss", fmt::format("{:.6f}", c.in_point), "-t",
                   fmt::format("{:.6f}", double(o2) / f.fr + 1), "-an", "-i", c.path.string()});
    graph += fmt::format(
        "[{0}:v]scale={1}:{2}:force_original_aspect_ratio=increase:flags=lanczos,crop={1}:{2},"
        "setsar=1,fps={3}/{4},tpad=stop_mode=clone:stop_duration=2,trim=start_frame={5}:end_"
        "frame={6},setpts=PTS-STARTPTS,{7}[{8}];",
        k, f.w, f.h, f.num, f.den, o1, o2, kNorm, label);
  }
  if (c.size) boxed(graph, c, *c.size, f, label, dur);
}

// A layer group drawn onto the running chain, its items moved onto the
// chunk's clock.
std::string group(const std::vector<vx_render::layers::Item>& items, std::size_t first,
                  const std::string& prefix, const vx_render::layers::Layers& layers) {
  const auto chain = vx_render::layers::group_on(items, first, prefix, vx_render::layers::Bt709{},
                                                 layers.width, layers.height);
  return chain.empty() ? "" : "null" + chain + ",";
}

}  // namespace

std::string chunk_graph(const CornerRender& job, std::uint64_t s, std::uint64_t e,
                        const std::string& pix_fmt, std::vector<std::string>& inputs) {
  const auto [num, den] = job.layout.cut.fps;
  Frame f;
  f.num = num;
  f.den = den;
  f.fr = double(in_i32(num, 30)) / double(in_i32(den, 1) == 0 ? 1 : in_i32(den, 1));
  f.w = job.canvas.width;
  f.h = job.canvas.height;
  f.rate = fmt::format("{}/{}", num, den);

  std::string graph, list;
  std::size_t k = 0;
  for (const auto& g : job.layout.segments) {
    const std::uint64_t a = std::max(g.start, s), b = std::min(e, g.end);
    if (a >= b) continue;
    segment_chain(graph, inputs, g, a, b, k, f);
    list += fmt::format("[s{}]", k);
    ++k;
  }
  const std::size_t speaker = k;
  inputs.insert(inputs.end(), {"-f", "rawvideo", "-pix_fmt", "rgba", "-s",
                               fmt::format("{}x{}", job.canvas.width, job.canvas.height), "-r",
                               f.rate, "-i", "pipe:0"});
  const double start = double(s) / f.fr, span = double(e - s) / f.fr;
  const auto places = spans_in_chunk(job.layout.places, start, span);
  const std::string place = vx_render::video::main_place_chain_on(
      places, job.canvas.width, job.canvas.height, "black@0", span);
  graph += fmt::format(
      "{0}concat=n={1}:v=1:a=0[bg];[{2}:v]scale=out_color_matrix=bt709:out_range=tv,format="
      "yuva420p{"
      "3}[ly];[bg][ly]overlay=x=0:y=0:format=yuv420{4},trim=end_frame={5},setpts=PTS-STARTPTS["
      "comp];",
      list, speaker, speaker, place, job.layout.speaker_hidden ? ":enable=0" : "", e - s);

  // The layers are drawn on the chunk's own clock; the captions on the
  // whole output's, so the chain is moved there and back around them.
  std::string below, above;
  if (job.layers) {
    const double t1 = double(e) / f.fr;
    auto under = items_in_chunk(job.layers->under_style, start, t1);
    const auto more = items_in_chunk(job.layers->under_captions, start, t1);
    under.insert(under.end(), more.begin(), more.end());
    const auto top = items_in_chunk(job.layers->top, start, t1);
    const auto u_args = vx_render::layers::input_args(under);
    const auto t_args = vx_render::layers::input_args(top);
    inputs.insert(inputs.end(), u_args.begin(), u_args.end());
    inputs.insert(inputs.end(), t_args.begin(), t_args.end());
    below = group(under, speaker + 1, "lyl", *job.layers);
    above = group(top, speaker + 1 + vx_render::layers::inputs(under), "lyt", *job.layers);
  }
  std::string st;
  if (job.subtitles)
    st = fmt::format("setpts=PTS+{:.6f}/TB,null{},setpts=PTS-STARTPTS,", start,
                     job.subtitles->chain());
  graph += fmt::format(
      "[comp]{}{}{}format={},setsar=1,setparams=color_primaries=bt709:color_trc=bt709:colorspace="
      "bt709:range=tv,setpts=PTS-STARTPTS[v]",
      below, st, above, pix_fmt);
  return graph;
}

}  // namespace vx_jobs::corner::render
