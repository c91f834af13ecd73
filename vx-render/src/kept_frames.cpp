#include "vx_render/kept_frames.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "vx_core/int128.hpp"
#include "vx_render/filters.hpp"
#include "vx_render/orientation.hpp"
#include "vx_render/request.hpp"

namespace vx_render::video {
namespace {

using vx_core::i128;

struct KeptTicks {
  i128 rate_num;  // fps.num × tb.num
  i128 rate_den;  // fps.den × tb.den
};

KeptTicks kept_ticks(const EditPlan& plan, const VideoInfo& video) {
  const auto fps = plan.fps.get();
  const auto tb = video.time_base.get();
  return {i128{fps.num()} * tb.num(), i128{fps.den()} * tb.den()};
}

// n frames in ticks, the exact length rounded half up.
std::int64_t kept_gap_ticks(const KeptTicks& t, std::int64_t n) {
  if (t.rate_num <= 0) return 0;
  return static_cast<std::int64_t>((n * t.rate_den + t.rate_num / 2) / t.rate_num);
}

double kept_seconds(std::int64_t ticks, const VideoInfo& video) {
  const auto tb = video.time_base.get();
  return double(ticks) * double(tb.num()) / double(tb.den());
}

struct KeptTerms {
  std::vector<std::string> select;
  std::vector<std::string> stamps;
};

// Select and timestamp terms of keeps read from one stream in order; each
// keep's offset maps its first tick to its output start.
KeptTerms kept_terms(const EditPlan& plan, const std::vector<std::size_t>& keeps,
                     const std::vector<std::int64_t>& starts) {
  KeptTerms out;
  std::int64_t previous = 0;
  for (std::size_t j = 0; j < keeps.size(); ++j) {
    const auto& k = plan.keeps[keeps[j]];
    const std::int64_t offset = k.v_in_pts - starts[keeps[j]];
    out.select.push_back(fmt::format("between(pts,{},{})", k.v_in_pts, k.v_out_pts - 1));
    out.stamps.push_back(j == 0 ? std::to_string(offset)
                                : fmt::format("{}*gte(PTS,{})", offset - previous, k.v_in_pts));
    previous = offset;
  }
  return out;
}

std::string kept_select_setpts(const KeptTerms& terms) {
  return fmt::format("select='{}',setpts='PTS-({})'", balanced_join(terms.select, '+', "0"),
                     balanced_join(terms.stamps, '+', "0"));
}

struct KeptLayout {
  std::vector<std::int64_t> starts;  // output start of each keep
  std::vector<std::string> gaps;     // gap chains, in order
};

KeptLayout kept_layout(const EditPlan& plan, const VideoInfo& video) {
  const KeptTicks t = kept_ticks(plan, video);
  const auto fps = plan.fps.get();
  KeptLayout out;
  std::int64_t p = 0;
  auto gap = [&](std::size_t i) {
    const std::uint32_t g = plan.gap_frames_before(i);
    if (g == 0) return;
    out.gaps.push_back(
        gap_chain(fmt::format("gap{}", out.gaps.size()), video, fps.num(), fps.den(), p, g));
    p += kept_gap_ticks(t, g);
  };
  for (std::size_t i = 0; i < plan.keeps.size(); ++i) {
    gap(i);
    out.starts.push_back(p);
    p += plan.keeps[i].v_out_pts - plan.keeps[i].v_in_pts;
  }
  gap(plan.keeps.size());
  return out;
}

std::string kept_labels(const std::string& stem, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += fmt::format("[{}{}]", stem, i);
  return out;
}

bool kept_source_hdr_pq(const VideoInfo& video, bool& pq) {
  const HdrClass c = hdr_class(video);
  pq = c == HdrClass::Pq;
  return c != HdrClass::Sdr;
}

}  // namespace

std::pair<std::string, std::string> pictures_chain(const EditPlan& plan, const VideoInfo& video,
                                                   const std::string& input,
                                                   const std::string& prefix,
                                                   const FromSdrLut& from_sdr_lut) {
  if (plan.stills.empty() && plan.pictures.empty()) return {"", input};
  const auto fps = plan.fps.get();
  const double h = double(fps.den()) * 0.5 / double(std::max<std::int64_t>(fps.num(), 1));
  const auto [matrix, range] = source_matrix_range(video);
  std::string chain;
  std::string label = input;

  for (std::size_t i = 0; i < plan.stills.size(); ++i) {
    const auto& s = plan.stills[i];
    const std::string enable =
        fmt::format("enable='between(t,{:.6f},{:.6f})'", kept_seconds(s.v_in_pts, video) - h,
                    kept_seconds(s.v_out_pts, video) - h);
    std::string rotation;
    if (s.rotation_mdeg % 360000 != 0) {
      const double a = double(s.rotation_mdeg) / 1000.0 * 0.017453292519943295;
      rotation = fmt::format(",rotate={0:.9f}:ow=rotw({0:.9f}):oh=roth({0:.9f}):c=none", a);
    }
    chain += fmt::format(
        "{L}drawbox=x=0:y=0:w=iw:h=ih:color=black:t=fill:{E}[{P}b{i}];movie=filename='{path}',"
        "format=rgba,scale={w}:{h}:flags=lanczos{rot},scale=out_color_matrix={m}:out_range={r},"
        "format=yuva444p[{P}p{i}];[{P}b{i}][{P}p{i}]overlay=x={cx}-overlay_w/2:y={cy}-overlay_h/"
        "2:eof_action=repeat:{E}[{P}{i}];",
        fmt::arg("L", label), fmt::arg("E", enable), fmt::arg("P", prefix), fmt::arg("i", i),
        fmt::arg("path", filter_path(s.image)), fmt::arg("w", s.w), fmt::arg("h", s.h),
        fmt::arg("rot", rotation), fmt::arg("m", matrix),
        fmt::arg("r", range == "full" ? "pc" : "tv"), fmt::arg("cx", s.cx), fmt::arg("cy", s.cy));
    label = fmt::format("[{}{}]", prefix, i);
  }

  if (!plan.pictures.empty()) {
    const bool swapped = ((video.rotation_deg % 180) + 180) % 180 == 90;
    const std::uint32_t padw = swapped ? video.height : video.width;
    const std::uint32_t padh = swapped ? video.width : video.height;
    std::string orientation;
    switch (((video.rotation_deg % 360) + 360) % 360) {
      case 90:
        orientation = ",transpose=clock";
        break;
      case 180:
        orientation = ",hflip,vflip";
        break;
      case 270:
        orientation = ",transpose=cclock";
        break;
      default:
        break;
    }
    std::string colour = fmt::format("scale=out_color_matrix={}:out_range={}", matrix,
                                     range == "full" ? "full" : "limited");
    bool pq = false;
    if (kept_source_hdr_pq(video, pq) && from_sdr_lut) {
      if (auto lut = from_sdr_lut(pq))
        colour = fmt::format(
            "lut3d=file='{}':interp=tetrahedral,scale=out_color_matrix=bt2020:out_range=limited",
            filter_path(*lut));
    }
    const std::string pix = video.pix_fmt.value_or("yuv420p");
    const bool deep = pix.find("10") != std::string::npos || pix.find("12") != std::string::npos ||
                      pix.find("16") != std::string::npos;
    const std::string over = std::string("yuv") +
                             (pix.find("444") != std::string::npos   ? "444"
                              : pix.find("422") != std::string::npos ? "422"
                                                                     : "420") +
                             (deep ? "p10" : "");
    const auto& c = video.color;
    const std::string tags =
        fmt::format("setparams=color_primaries={}:color_trc={}:colorspace={}:range={}",
                    c.primaries.value_or("unknown"), c.transfer.value_or("unknown"),
                    c.matrix.value_or("unknown"), c.range.value_or("unknown"));
    const std::uint32_t rate = plan.source_rate.get();
    for (std::size_t i = 0; i < plan.pictures.size(); ++i) {
      const auto& m = plan.pictures[i];
      const double s0 = kept_seconds(m.v_in_pts, video);
      const double t0 = s0 - h;
      const double t1 = kept_seconds(m.v_out_pts, video) - h;
      const double start = double(m.from) / double(std::max<std::uint32_t>(rate, 1));
      const double seek = std::max(start - h, 0.0);
      const double shift = s0 - start - h;
      chain += fmt::format(
          "movie=filename='{path}':seek_point={seek:.6f},setpts=PTS+({shift:.6f})/TB,format=rgba,"
          "scale={w}:{h}:flags=lanczos,pad={pw}:{ph}:{x}:{y}:color=black@0{orient},{colour},"
          "format={F},{tags}[{P}mp{i}];{L}[{P}mp{i}]overlay=x=0:y=0:eof_action=repeat:format={o}:"
          "enable='between(t,{t0:.6f},{t1:.6f})'[{P}m{i}];",
          fmt::arg("path", filter_path(m.video)), fmt::arg("seek", seek), fmt::arg("shift", shift),
          fmt::arg("w", m.w), fmt::arg("h", m.h), fmt::arg("pw", padw), fmt::arg("ph", padh),
          fmt::arg("x", m.x), fmt::arg("y", m.y), fmt::arg("orient", orientation),
          fmt::arg("colour", colour), fmt::arg("F", deep ? "yuva444p10le" : "yuva444p"),
          fmt::arg("tags", tags), fmt::arg("P", prefix), fmt::arg("i", i), fmt::arg("L", label),
          fmt::arg("o", over), fmt::arg("t0", t0), fmt::arg("t1", t1));
      label = fmt::format("[{}m{}]", prefix, i);
    }
  }
  return {chain, label};
}

std::string kept_frames_chain(const EditPlan& plan, const VideoInfo& video,
                              const std::optional<std::filesystem::path>& source,
                              const FromSdrLut& from_sdr_lut) {
  const auto tb = video.time_base.get();
  const KeptLayout layout = kept_layout(plan, video);
  const std::size_t gaps = layout.gaps.size();
  std::string gap_text;
  for (const auto& g : layout.gaps) gap_text += g + ";";

  bool monotonic = true;
  for (std::size_t i = 1; i < plan.keeps.size(); ++i)
    if (plan.keeps[i - 1].v_out_pts > plan.keeps[i].v_in_pts) monotonic = false;

  if (monotonic) {
    std::vector<std::size_t> all(plan.keeps.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    const auto [pictures, label] = pictures_chain(plan, video, "[0:v]", "still", from_sdr_lut);
    const std::string kept =
        pictures + label + kept_select_setpts(kept_terms(plan, all, layout.starts));
    if (gaps == 0) return kept + "[v]";
    return fmt::format("{}[kept];{}[kept]{}interleave=n={},settb={}/{}[v]", kept, gap_text,
                       kept_labels("gap", gaps), gaps + 1, tb.num(), tb.den());
  }

  std::vector<std::vector<std::size_t>> runs;
  for (std::size_t i = 0; i < plan.keeps.size(); ++i) {
    if (!runs.empty() && plan.keeps[runs.back().back()].v_out_pts <= plan.keeps[i].v_in_pts)
      runs.back().push_back(i);
    else
      runs.push_back({i});
  }
  std::string out;
  std::vector<std::string> inputs;
  if (!source) {
    const auto [pictures, label] = pictures_chain(plan, video, "[0:v]", "still", from_sdr_lut);
    out += pictures + label + fmt::format("split={}", runs.size()) +
           kept_labels("rsrc", runs.size()) + ";";
    for (std::size_t k = 0; k < runs.size(); ++k) inputs.push_back(fmt::format("[rsrc{}]", k));
  } else {
    for (std::size_t k = 0; k < runs.size(); ++k) {
      std::string input = "[0:v]";
      if (k > 0) {
        const double seek = std::max(
            kept_seconds(plan.keeps[runs[k].front()].v_in_pts - video.start_pts, video) - 2.0, 0.0);
        out += fmt::format("movie=filename='{}':seek_point={:.6f}:streams=dv[rsrc{}];",
                           filter_path(*source), seek, k);
        input = fmt::format("[rsrc{}]", k);
      }
      const auto [pictures, label] =
          pictures_chain(plan, video, input, fmt::format("still{}_", k), from_sdr_lut);
      out += pictures;
      inputs.push_back(label);
    }
  }
  for (std::size_t k = 0; k < runs.size(); ++k) {
    std::int64_t end = 0;
    for (std::size_t i : runs[k]) end = std::max(end, plan.keeps[i].v_out_pts);
    out += fmt::format("{}trim=end_pts={},{}[run{}];", inputs[k], end,
                       kept_select_setpts(kept_terms(plan, runs[k], layout.starts)), k);
  }
  out += gap_text;
  return out + fmt::format("{}{}interleave=n={},settb={}/{}[v]", kept_labels("run", runs.size()),
                           kept_labels("gap", gaps), runs.size() + gaps, tb.num(), tb.den());
}

bool kept_frames_interleave(const EditPlan& plan) {
  for (std::size_t i = 0; i <= plan.keeps.size(); ++i)
    if (plan.gap_frames_before(i) != 0) return true;
  for (std::size_t i = 1; i < plan.keeps.size(); ++i)
    if (plan.keeps[i - 1].v_out_pts > plan.keeps[i].v_in_pts) return true;
  return false;
}

std::vector<std::int64_t> output_frame_times(const EditPlan& plan, const VideoInfo& video,
                                             const std::vector<std::int64_t>& frame_times) {
  const KeptTicks t = kept_ticks(plan, video);
  std::vector<std::int64_t> out;
  std::int64_t p = 0;
  auto gap = [&](std::size_t i) {
    const std::uint32_t g = plan.gap_frames_before(i);
    if (g == 0 || t.rate_num <= 0) return;
    for (std::uint32_t k = 0; k < g; ++k)
      out.push_back(p + static_cast<std::int64_t>((t.rate_num + 2 * i128{k} * t.rate_den) /
                                                  (2 * t.rate_num)));
    p += kept_gap_ticks(t, g);
  };
  for (std::size_t i = 0; i < plan.keeps.size(); ++i) {
    gap(i);
    const auto& k = plan.keeps[i];
    auto it = std::lower_bound(frame_times.begin(), frame_times.end(), k.v_in_pts);
    for (; it != frame_times.end() && *it < k.v_out_pts; ++it)
      out.push_back(p + (*it - k.v_in_pts));
    p += k.v_out_pts - k.v_in_pts;
  }
  gap(plan.keeps.size());
  return out;
}

std::optional<double> read_for(const EditPlan& plan, const VideoInfo& video) {
  if (plan.keeps.empty()) return std::nullopt;
  std::int64_t last = plan.keeps.front().v_out_pts;
  for (const auto& k : plan.keeps) last = std::max(last, k.v_out_pts);
  const double end = kept_seconds(last - video.start_pts, video) + 2.0;
  const double seek = seek_seconds(plan, video).value_or(0.0);
  if (end > seek) return end - seek;
  return std::nullopt;
}

std::optional<double> seek_seconds(const EditPlan& plan, const VideoInfo& video) {
  if (plan.keeps.empty() || plan.gap_frames_before(0) != 0) return std::nullopt;
  const double s = kept_seconds(plan.keeps.front().v_in_pts - video.start_pts, video) - 2.0;
  if (s > 5.0) return s;
  return std::nullopt;
}

}  // namespace vx_render::video
