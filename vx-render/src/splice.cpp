#include "vx_render/splice.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "vx_core/files.hpp"
#include "vx_core/int128.hpp"
#include "vx_render/encoder.hpp"
#include "vx_render/graph.hpp"
#include "vx_render/joins.hpp"
#include "vx_render/kept_frames.hpp"
#include "vx_render/request.hpp"

namespace vx_render::splice {
namespace fs = std::filesystem;

std::map<std::int64_t, std::uint64_t> output_index(const EditPlan& plan,
                                                   const std::vector<std::int64_t>& frames) {
  std::map<std::int64_t, std::uint64_t> map;
  std::uint64_t o = 0;
  for (std::size_t k = 0; k < plan.keeps.size(); ++k) {
    o += plan.gap_frames_before(k);
    const auto& keep = plan.keeps[k];
    auto it = std::lower_bound(frames.begin(), frames.end(), keep.v_in_pts);
    const auto to = std::lower_bound(it, frames.end(), keep.v_out_pts);
    for (; it < to; ++it) map[*it] = o++;
  }
  return map;
}

std::vector<DrawnTransition> drawn(const EditPlan& plan, const std::vector<std::int64_t>& frames,
                                   const std::vector<Transition>& transitions) {
  const auto index = output_index(plan, frames);
  std::vector<DrawnTransition> out;
  for (const auto& e : transitions::source_frames(plan, frames, transitions)) {
    if (e.a.empty() || e.b.empty()) continue;
    const auto first = index.find(e.a.front());
    const auto last = index.find(e.b.back());
    if (first == index.end() || last == index.end()) continue;
    out.push_back({e.transition, first->second, last->second + 1});
  }
  return out;
}

std::string concat_time(std::int64_t ticks, std::int64_t num, std::int64_t den) {
  using vx_core::i128;
  i128 n = i128{ticks} * num * 1'000'000;
  i128 d = den;
  if (d < 0) n = -n, d = -d;
  i128 q = n / d;
  if (n % d != 0 && n < 0) q -= 1;
  const bool negative = q < 0;
  const i128 a = negative ? -q : q;
  return fmt::format("{}{}.{:06}", negative ? "-" : "", vx_core::to_string(a / 1'000'000),
                     static_cast<int>(a % 1'000'000));
}

std::expected<std::string, RenderError> concat_list(const std::vector<ConcatEntry>& entries) {
  auto text = vx_media::concat::list(entries);
  if (!text)
    return std::unexpected(RenderError(
        RenderError::File{entries[text.error().entry].file, "can't be named in a join list"}));
  return std::move(*text);
}

std::expected<std::vector<std::string>, RenderError> range_encoder_args(const MediaInfo& media,
                                                                        double seconds) {
  if (!media.video)
    return std::unexpected(RenderError(RenderError::File{media.path, "this file has no video"}));
  auto enc = video::encoder(video::pack_choice({0, false, video::RenderKind::Preview}),
                            *media.video, media, seconds);
  if (!enc) return std::unexpected(enc.error());
  const auto tb = media.video->time_base.get();
  auto args = std::move(enc->args);
  args.insert(args.end(), {"-enc_time_base:v", fmt::format("{}/{}", tb.num(), tb.den()),
                           "-fps_mode", "passthrough"});
  return args;
}

std::expected<RangeRun, RenderError> range_run(const RangeInputs& in,
                                               const std::vector<std::int64_t>& times,
                                               std::uint64_t start, std::uint64_t end,
                                               std::int64_t timescale, const fs::path& out,
                                               const fs::path& work) {
  if (!in.media.video)
    return std::unexpected(RenderError(RenderError::File{in.media.path, "this file has no video"}));
  const auto& v = *in.media.video;
  const auto tb = v.time_base.get();
  const bool hdr = v.color.transfer == "smpte2084" || v.color.transfer == "arib-std-b67" ||
                   v.hdr != vx_core::schema::media::Hdr::Sdr;

  const std::int64_t from = times[start];
  const std::int64_t to = end < times.size() ? times[end] : times.back() + 1;
  RangeRun run;
  run.graph =
      video::rename_first(video::kept_frames_chain(in.plan, v, in.media.path), "[v]", "[kept0]") +
      fmt::format(";[kept0]trim=start_pts={}:end_pts={}[cat]", from, to);

  std::vector<std::string> notes;
  auto colour = video::orientation_chain(v, hdr, false, true, notes, in.tone);
  if (!colour) return std::unexpected(colour.error());
  std::string chain = colour->chain;

  const auto index = output_index(in.plan, in.frames);
  std::vector<std::int64_t> needed;
  for (const auto& [t, o] : index)
    if (o >= start && o < end) needed.push_back(t);
  for (const auto& e : transitions::source_frames(in.plan, in.frames, in.transitions)) {
    bool touches = false;
    for (const auto* side : {&e.a, &e.b})
      for (auto t : *side)
        if (auto it = index.find(t); it != index.end() && it->second >= start && it->second < end)
          touches = true;
    if (!touches) continue;
    run.touching.push_back(e.transition);
    needed.insert(needed.end(), e.a.begin(), e.a.end());
    needed.insert(needed.end(), e.b.begin(), e.b.end());
  }
  // Every range seeks near its first frame, with gaps in the plan as without:
  // the gap frames are drawn by sources of their own, so the frames stay the
  // same while a late range no longer decodes the source from its start.
  if (!needed.empty()) {
    const double margin = run.touching.empty() ? 0.1 : 2.0;
    const std::int64_t first = *std::min_element(needed.begin(), needed.end());
    const double p = double(first - v.start_pts) * double(tb.num()) / double(tb.den()) - margin;
    if (p > 0) run.seek = p;
  }
  if (!run.touching.empty()) {
    if (!in.draw && !in.runner)
      return std::unexpected(
          RenderError(RenderError::Message{"transitions at joins can't be drawn by this render"}));
    const TransitionDrawer draw =
        in.draw ? in.draw
                : transitions::range_drawer(*in.runner, in.media, in.plan, in.frames, in.cancel);
    auto rewritten = draw(run.touching, chain, colour->scale_options, work, run.seek);
    if (!rewritten) return std::unexpected(rewritten.error());
    chain = *rewritten;
  }
  chain += video::preview_scale(colour->scale_options) + ",setpts=PTS-STARTPTS[v]";
  run.graph += ";\n" + chain;

  const auto fps = in.plan.fps.get();
  const double seconds = double(end - start) * double(fps.den()) / double(fps.num());
  auto enc = range_encoder_args(in.media, seconds);
  if (!enc) return std::unexpected(enc.error());

  auto& a = run.args;
  a = {"-v",       "error", "-xerror",         "-copyts", "-noautorotate",
       "-threads", "2",     "-filter_threads", "2",       "-filter_complex_threads",
       "2"};
  if (v.codec == "h264" || v.codec == "hevc") a.insert(a.end(), {"-hwaccel", "videotoolbox"});
  if (run.seek) a.insert(a.end(), {"-noaccurate_seek", "-ss", fmt::format("{:.6f}", *run.seek)});
  a.insert(a.end(),
           {"-i", in.media.path.string(), "-/filter_complex", (work / "segment_graph.txt").string(),
            "-map", "[v]", "-frames:v", std::to_string(end - start)});
  a.insert(a.end(), enc->begin(), enc->end());
  if (in.encoder_threads > 0) a.insert(a.end(), {"-threads", std::to_string(in.encoder_threads)});
  a.insert(a.end(),
           {"-an", "-video_track_timescale", std::to_string(timescale), "-f", "mp4", out.string()});
  return run;
}

std::expected<void, RenderError> render_range(const RangeInputs& in,
                                              const std::vector<std::int64_t>& times,
                                              std::uint64_t start, std::uint64_t end,
                                              std::int64_t timescale, const fs::path& out,
                                              const fs::path& work) {
  auto run = range_run(in, times, start, end, timescale, out, work);
  if (!run) return std::unexpected(run.error());
  const fs::path graph_file = work / "segment_graph.txt";
  if (auto w = vx_core::files::write_atomic(graph_file, run->graph); !w)
    return std::unexpected(RenderError(
        RenderError::Io{"writing filtergraph",
                        std::error_code(w.error().code, std::generic_category()), graph_file}));
  vx_media::sidecar::RunOptions options;
  options.stage = "rendering the preview's changed frames";
  options.path = in.media.path;
  options.cancel = in.cancel;
  options.timeout = std::chrono::seconds(3600);
  for (const auto& s : in.plan.stills) options.filter_files.emplace_back(s.image);
  for (const auto& m : in.plan.pictures) options.filter_files.emplace_back(m.video);
  options.filter_files.push_back(in.media.path);
  if (!run->touching.empty()) options.filter_files.push_back(work / "transitions.nut");
  auto done = in.runner->run(vx_media::sidecar::Tool::Ffmpeg, run->args, std::move(options));
  if (!done) return std::unexpected(RenderError(done.error()));
  return {};
}

}  // namespace vx_render::splice
