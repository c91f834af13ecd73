#include "vx_render/joins.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <compare>
#include <map>

#include "vx_core/files.hpp"
#include "vx_core/int128.hpp"
#include "vx_render/filters.hpp"
#include "vx_render/kept_frames.hpp"
#include "vx_render/placement.hpp"

namespace vx_render::transitions {
namespace fs = std::filesystem;
using vx_core::schema::media::MediaInfo;
using vx_core::schema::plan::EditPlan;

namespace {

// Where each keep's source frames land on the output line: a frame at p in
// keep i shows at p - shift[i].
struct JoinsTimeline {
  const EditPlan* plan = nullptr;
  std::vector<std::int64_t> shift;

  std::size_t keep_of(std::int64_t p) const {
    for (std::size_t i = 0; i < plan->keeps.size(); ++i)
      if (plan->keeps[i].v_in_pts <= p && p < plan->keeps[i].v_out_pts) return i;
    return 0;  // a frame inside a cut: keep 0 stands in
  }
  std::int64_t out(std::int64_t p) const { return shift.empty() ? p : p - shift[keep_of(p)]; }
};

std::expected<JoinsTimeline, RenderError> joins_timeline(const EditPlan& plan,
                                                         const MediaInfo& media) {
  const auto fps = plan.fps.get();
  const auto tb = media.video->time_base.get();
  const vx_core::i128 n = vx_core::i128{fps.den()} * tb.den();
  const vx_core::i128 d = vx_core::i128{fps.num()} * tb.num();
  JoinsTimeline t{&plan, {}};
  std::int64_t p = 0;
  for (std::size_t i = 0; i < plan.keeps.size(); ++i) {
    if (const std::uint32_t g = plan.gap_frames_before(i); g != 0) {
      // A rate or a time base of 0 can't place gap frames on the output line.
      if (d <= 0)
        return std::unexpected(RenderError(RenderError::File{
            media.path, "the frame rate and time base can't place the edit's gap frames"}));
      p += static_cast<std::int64_t>((g * n + d / 2) / d);
    }
    t.shift.push_back(plan.keeps[i].v_in_pts - p);
    p += plan.keeps[i].v_out_pts - plan.keeps[i].v_in_pts;
  }
  return t;
}

std::string joins_runs(const std::vector<std::int64_t>& times,
                       const std::vector<std::int64_t>& frames) {
  std::vector<std::string> terms;
  std::size_t i = 0;
  while (i < times.size()) {
    auto at = std::lower_bound(frames.begin(), frames.end(), times[i]);
    std::size_t j = i;
    while (j + 1 < times.size() && at != frames.end() && at + 1 != frames.end() &&
           *(at + 1) == times[j + 1])
      ++j, ++at;
    terms.push_back(j == i ? fmt::format("eq(pts,{})", times[i])
                           : fmt::format("between(pts,{},{})", times[i], times[j]));
    i = j + 1;
  }
  return video::balanced_join(terms, '+', "0");
}

std::string joins_trim(std::string text) {
  const auto end = text.find_last_not_of(" \t\r\n");
  text.erase(end == std::string::npos ? 0 : end + 1);
  const auto start = text.find_first_not_of(" \t\r\n");
  return start == std::string::npos ? std::string{} : text.substr(start);
}

std::string joins_bare(const std::string& label) {
  if (label.size() >= 2 && label.front() == '[' && label.back() == ']')
    return label.substr(1, label.size() - 2);
  return label;
}

}  // namespace

std::vector<SourceFrames> source_frames(const vx_core::schema::plan::EditPlan& plan,
                                        const std::vector<std::int64_t>& frames,
                                        const std::vector<Transition>& transitions) {
  const auto keep_frames = [&](std::size_t k) {
    const auto& keep = plan.keeps[k];
    const auto from = std::lower_bound(frames.begin(), frames.end(), keep.v_in_pts);
    const auto to = std::lower_bound(from, frames.end(), keep.v_out_pts);
    return std::vector<std::int64_t>(from, to);
  };
  std::vector<SourceFrames> out;
  for (const auto& t : transitions) {
    const std::uint64_t k = t.join;
    if (k + 1 >= plan.keeps.size() || plan.gap_frames_before(k + 1) != 0) continue;
    const auto a = keep_frames(k);
    const auto b = keep_frames(k + 1);
    std::size_t avail_a = a.size();
    std::size_t avail_b = b.size();
    for (const auto& other : transitions) {
      if (other.join + 1 == k) avail_a = a.size() / 2;
    }
    for (const auto& other : transitions) {
      if (other.join == k + 1) avail_b = b.size() / 2;
    }
    const auto wanted = [](std::uint32_t n) { return std::clamp<std::size_t>(n, 1, 30); };
    const std::size_t use_a = std::min(avail_a, wanted(t.frames_a));
    const std::size_t use_b = std::min(avail_b, wanted(t.frames_b));
    if (use_a == 0 || use_b == 0) continue;
    SourceFrames e{t, std::vector<std::int64_t>(a.end() - use_a, a.end()),
                   std::vector<std::int64_t>(b.begin(), b.begin() + use_b)};
    e.transition.frames_a = static_cast<std::uint32_t>(use_a);
    e.transition.frames_b = static_cast<std::uint32_t>(use_b);
    out.push_back(std::move(e));
  }
  return out;
}

std::string Prepared::overlay(const std::string& file, const std::string& input,
                              const std::string& output) const {
  std::vector<std::string> terms;
  for (const auto& [start, end] : windows)
    terms.push_back(fmt::format("between(t,{:.6f},{:.6f})", start, end));
  return fmt::format(
      "movie=filename='{0}',scale=out_color_matrix={1}:out_range={2}:flags=accurate_rnd+full_"
      "chroma_int,format=yuv444p[trv];[{3}]setparams=range={2}:colorspace={4}[trm];[trm][trv]"
      "overlay=x=0:y=0:eof_action=pass:format=auto:enable='{5}'[{6}]",
      file, matrix, range, input, matrix == "bt601" ? "smpte170m" : "bt709",
      video::balanced_join(terms, '+', "0"), output);
}

std::expected<std::optional<Drawing>, RenderError> drawing(
    const MediaInfo& media, const EditPlan& plan, const std::vector<std::int64_t>& frames,
    const std::vector<Transition>& transitions, const std::string& chain,
    const std::string& matrix_hint) {
  if (!media.video)
    return std::unexpected(RenderError(RenderError::File{media.path, "this file has no video"}));
  const auto entries = source_frames(plan, frames, transitions);
  if (entries.empty()) return std::nullopt;
  const auto& v = *media.video;
  const bool swapped = v.rotation_deg == 90 || v.rotation_deg == 270;
  const std::int64_t w = swapped ? v.height : v.width;
  const std::int64_t h = swapped ? v.width : v.height;
  Drawing d;
  d.matrix = matrix_hint.find("bt601") != std::string::npos ? "bt601" : "bt709";
  const auto& transfer = v.color.transfer;
  if (transfer == "smpte2084" || transfer == "arib-std-b67")
    d.range = "tv";
  else
    d.range = v.color.range == "pc" && v.hdr == vx_core::schema::media::Hdr::Sdr ? "pc" : "tv";
  auto timeline = joins_timeline(plan, media);
  if (!timeline) return std::unexpected(timeline.error());
  const auto out = [&](std::int64_t p) { return timeline->out(p); };
  const auto tb = v.time_base.get();
  const double seconds = double(tb.num()) / double(tb.den());

  // A source frame picked for one pad, shown at the output time of the
  // frame it is drawn into: the two pictures of a frame then meet at one
  // time, so a filter that pairs them by time draws the frame once.
  struct Input {
    std::string pad;
    std::int64_t time;
    std::int64_t shown;
  };
  struct Output {
    std::int64_t time;
    std::string text;
  };
  std::vector<Input> inputs;
  std::vector<Output> outputs;
  for (std::size_t n = 0; n < entries.size(); ++n) {
    const auto& e = entries[n];
    const auto& t = e.transition;
    const auto [steps_a, steps_b] = transitions::frames(t.kind, t.frames_a, t.frames_b);
    for (int side = 0; side < 2; ++side) {
      const auto& list = side == 0 ? e.a : e.b;
      const auto& steps = side == 0 ? steps_a : steps_b;
      for (std::size_t f = 0; f < std::min(list.size(), steps.size()); ++f) {
        const std::string label = fmt::format("t{}s{}f{}", n, side, f);
        Step step = steps[f];
        step.color = t.color;
        const std::int64_t o = out(list[f]);
        if (two_picture(t.kind)) {
          inputs.push_back({label + "L", side == 0 ? list[f] : e.a.back(), o});
          inputs.push_back({label + "R", side == 0 ? e.b.front() : list[f], o});
        } else {
          inputs.push_back({label, list[f], o});
        }
        outputs.push_back(
            {o, transitions::chain(t.kind, step, w, h, label) +
                    fmt::format(";[{}_o]setsar=1,setpts={}[o{}]", label, o, outputs.size())});
      }
    }
    // From half a frame before the first drawn frame to half a frame after
    // the last, each half measured to the neighbouring source frame.
    const std::int64_t a0 = out(e.a.front());
    const std::int64_t b1 = out(e.b.back());
    const auto& keep_a = plan.keeps[t.join];
    const auto& keep_b = plan.keeps[t.join + 1];
    const auto first = std::lower_bound(frames.begin(), frames.end(), e.a.front());
    std::int64_t p0 = a0 - 1;
    if (first != frames.begin() && *(first - 1) >= keep_a.v_in_pts &&
        *(first - 1) < keep_a.v_out_pts)
      p0 = out(*(first - 1));
    else if (e.a.size() >= 2)
      p0 = a0 - std::max<std::int64_t>(1, out(e.a[1]) - a0);
    const auto last = std::upper_bound(frames.begin(), frames.end(), e.b.back());
    std::int64_t q1 = b1 + 1;
    if (last != frames.end() && *last >= keep_b.v_in_pts && *last < keep_b.v_out_pts)
      q1 = out(*last);
    d.windows.push_back(
        {(double(p0) + double(a0)) / 2 * seconds, (double(b1) + double(q1)) / 2 * seconds});
  }
  std::stable_sort(outputs.begin(), outputs.end(),
                   [](const Output& x, const Output& y) { return x.time < y.time; });
  std::vector<std::int64_t> needed;
  for (const auto& i : inputs) needed.push_back(i.time);
  std::sort(needed.begin(), needed.end());
  needed.erase(std::unique(needed.begin(), needed.end()), needed.end());

  const auto [stills, label] = video::pictures_chain(plan, v, "[0:v]", "still");
  std::string& g = d.graph;
  g = fmt::format("{}{}select='{}'[cat];", stills, label, joins_runs(needed, frames));
  std::string colour = chain;
  while (!colour.empty() && colour.back() == ',') colour.pop_back();
  g += colour == "[cat]" ? colour : colour + "[up];[up]";
  g += fmt::format(
      "scale=in_color_matrix={}:in_range={}:flags=accurate_rnd+full_chroma_int,format=rgb24,"
      "split={}",
      d.matrix, d.range, inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) g += fmt::format("[u{}]", i);
  for (std::size_t i = 0; i < inputs.size(); ++i)
    g += fmt::format(";[u{}]select='eq(pts,{})',setpts={}[{}]", i, inputs[i].time, inputs[i].shown,
                     inputs[i].pad);
  for (const auto& o : outputs) g += ";" + o.text;
  g += ";";
  for (std::size_t i = 0; i < outputs.size(); ++i) g += fmt::format("[o{}]", i);
  g += fmt::format("interleave=n={},format=gbrp[out]", outputs.size());
  d.frames = outputs.size();
  return d;
}

std::expected<std::optional<Prepared>, RenderError> prepare_in(
    const vx_media::sidecar::Sidecar& tools, const MediaInfo& media, const EditPlan& plan,
    const std::vector<std::int64_t>& frames, const std::vector<Transition>& transitions,
    const std::string& chain, const std::string& matrix_hint, const fs::path& work,
    std::optional<double> seek, const vx_media::sidecar::CancelToken* cancel) {
  auto drawn = drawing(media, plan, frames, transitions, chain, matrix_hint);
  if (!drawn) return std::unexpected(drawn.error());
  if (!*drawn) return std::nullopt;
  const Drawing& d = **drawn;
  std::error_code ec;
  fs::create_directories(work, ec);
  if (ec) return std::unexpected(RenderError(RenderError::Io{"creating work dir", ec, work}));
  const fs::path graph_file = work / "transitions_graph.txt";
  if (auto w = vx_core::files::write_atomic(graph_file, d.graph); !w)
    return std::unexpected(RenderError(
        RenderError::Io{"writing the transitions graph",
                        std::error_code(w.error().code, std::generic_category()), graph_file}));
  const fs::path nut = work / "transitions.nut";
  fs::remove(nut, ec);

  const auto tb = media.video->time_base.get();
  std::vector<std::string> args = {"-nostdin", "-v", "error", "-copyts", "-noautorotate"};
  if (seek) args.insert(args.end(), {"-noaccurate_seek", "-ss", fmt::format("{:.6f}", *seek)});
  args.insert(args.end(), {"-i", media.path.string(), "-/filter_complex", graph_file.string(),
                           "-map", "[out]"});
  if (seek) args.insert(args.end(), {"-frames:v", std::to_string(d.frames)});
  args.insert(args.end(),
              {"-c:v", "ffv1", "-level", "3", "-fps_mode", "passthrough", "-enc_time_base:v",
               fmt::format("{}/{}", tb.num(), tb.den()), "-f", "nut", nut.string()});
  // Through the runner, so the drawing has its checks, a time limit and the
  // job's cancel like every other run.
  vx_media::sidecar::RunOptions options;
  options.stage = "drawing the transitions";
  options.path = media.path;
  options.cancel = cancel;
  options.timeout = std::chrono::seconds(600);
  for (const auto& s : plan.stills) options.filter_files.emplace_back(s.image);
  for (const auto& m : plan.pictures) options.filter_files.emplace_back(m.video);
  auto run = tools.run(vx_media::sidecar::Tool::Ffmpeg, args, std::move(options));
  const bool written = fs::is_regular_file(nut, ec);
  if (!run || !written) {
    fs::remove(nut, ec);
    if (!run && !run.error().is<vx_media::MediaError::Failed>())
      return std::unexpected(RenderError(run.error()));
    const std::string tail =
        run ? run->stderr_tail : run.error().get_if<vx_media::MediaError::Failed>()->stderr_tail;
    return std::unexpected(RenderError(RenderError::Verify{
        nut, "the transitions' frames: " + joins_trim(vx_media::error::lossy_utf8(tail))}));
  }
  return Prepared{nut, d.windows, d.matrix, d.range};
}

std::expected<void, std::string> flash_safe(std::vector<double> times) {
  std::sort(times.begin(), times.end(),
            [](double a, double b) { return std::strong_order(a, b) < 0; });
  for (std::size_t i = 0; i < times.size(); ++i) {
    std::size_t count = 0;
    for (std::size_t j = i; j < times.size() && times[j] - times[i] < 1.0; ++j) ++count;
    if (count > 3)
      return std::unexpected(fmt::format(
          "Too many flashes close together: at most {} flashing transitions (white flash, dip to "
          "black, glitch) in any second, for viewers sensitive to flashing light. There'd be {} "
          "within a second from {:.1f} s: space them out or pick another look.",
          3, count, times[i]));
  }
  return {};
}

video::DrawTransitions render_drawer(const vx_media::sidecar::Sidecar& tools,
                                     const MediaInfo& media, const EditPlan& plan,
                                     const std::vector<std::int64_t>& frames,
                                     const std::vector<Transition>& transitions,
                                     const vx_media::sidecar::CancelToken* cancel) {
  return [&tools, &media, &plan, &frames, &transitions, cancel](
             const std::string& chain, const std::string& matrix_hint, const fs::path& work)
             -> std::expected<std::optional<video::DrawnTransitions>, RenderError> {
    auto p = prepare_in(tools, media, plan, frames, transitions, chain, matrix_hint, work,
                        std::nullopt, cancel);
    if (!p) return std::unexpected(p.error());
    if (!*p) return std::nullopt;
    return video::DrawnTransitions{
        (*p)->file,
        [drawn = **p](const std::string& file, const std::string& in, const std::string& out) {
          return drawn.overlay(file, joins_bare(in), joins_bare(out));
        }};
  };
}

splice::TransitionDrawer range_drawer(const vx_media::sidecar::Sidecar& tools,
                                      const MediaInfo& media, const EditPlan& plan,
                                      const std::vector<std::int64_t>& frames,
                                      const vx_media::sidecar::CancelToken* cancel) {
  return [&tools, &media, &plan, &frames, cancel](
             const std::vector<Transition>& touching, const std::string& chain,
             const std::string& matrix_hint, const fs::path& work,
             std::optional<double> seek) -> std::expected<std::string, RenderError> {
    auto p =
        prepare_in(tools, media, plan, frames, touching, chain, matrix_hint, work, seek, cancel);
    if (!p) return std::unexpected(p.error());
    if (!*p) return chain;
    return video::with_transitions(
        chain, (*p)->file,
        [drawn = **p](const std::string& file, const std::string& in, const std::string& out) {
          return drawn.overlay(file, joins_bare(in), joins_bare(out));
        });
  };
}

}  // namespace vx_render::transitions
