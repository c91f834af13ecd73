#include "vx_plan/verifier.hpp"

#include <algorithm>
#include <optional>

#include <fmt/core.h>

namespace vx_plan::verifier {

namespace {

using Span2 = std::pair<std::int64_t, std::int64_t>;

std::int64_t ms_samples(std::uint32_t rate, std::uint32_t ms) {
  return static_cast<std::int64_t>(rate) * ms / 1000;
}

std::int64_t ms_frames(std::uint32_t rate, std::uint32_t ms, std::int64_t hop) {
  const auto s = ms_samples(rate, ms);
  return (s + hop - 1) / hop;
}

// One call's fixed view of the audio and its settings.
struct SeamAudio {
  const AudioLevels& lv;
  std::span<const Span2> no_enter;
  const grid::FrameGrid& grid;
  double lo = 0;
  double hf_lo = 0;
  std::int64_t end = 0;
  const vx_core::profile::VerifierParams& p;
  std::int64_t n = 0;  // frames
  std::int64_t hop = 1;
  std::int64_t hold = 1, look = 1, after = 1, max_ext = 0, pad = 0;
  std::vector<std::uint8_t> masked;

  std::size_t at(std::int64_t k) const {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(k, 0, n - 1));
  }
  double rms(std::int64_t k) const { return lv.rms[at(k)]; }
  double hf(std::int64_t k) const { return lv.hf[at(k)]; }
  bool sounding(std::int64_t k) const { return rms(k) > lo || hf(k) > hf_lo; }
  bool quiet_run(std::int64_t from) const {
    for (std::int64_t k = from; k < from + hold; ++k)
      if (!masked[at(k)] && !(rms(k) < lo && hf(k) < hf_lo)) return false;
    return true;
  }
  std::int64_t frame(std::int64_t p) const { return std::max<std::int64_t>(p, 0) / hop; }
  bool enters(std::int64_t x_before, std::int64_t y_after) const {
    return std::any_of(no_enter.begin(), no_enter.end(),
                       [&](const Span2& s) { return s.first < x_before && y_after < s.second; });
  }
};

struct EdgeState {
  std::int64_t a = 0, b = 0;
  bool in_flagged = false, out_flagged = false;
  KeepReport report;
};

// True when the out-edge moved.
bool check_tail(const SeamAudio& au, EdgeState& st, std::optional<std::int64_t> next_in,
                std::uint32_t iteration) {
  const auto b = st.b;
  auto limit = au.end;
  auto join = std::lower_bound(au.lv.joins.begin(), au.lv.joins.end(), b);
  if (join != au.lv.joins.end()) limit = std::min(limit, *join);
  if (b >= limit) return false;

  const auto j = au.frame(b);
  const auto w0 = std::max<std::int64_t>(j - au.look, 0);
  if (w0 >= j) return false;
  bool any = false;
  for (auto k = w0; k < j; ++k) any = any || au.sounding(k);
  if (!any) return false;
  bool after = false;
  for (auto k = j; k < j + au.after; ++k) after = after || au.sounding(k);
  const auto wn = j - w0;
  if (wn >= 2) {
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (std::int64_t x = 0; x < wn; ++x) {
      const double y = au.rms(w0 + x);
      sx += x;
      sy += y;
      sxy += x * y;
      sxx += static_cast<double>(x) * x;
    }
    const double nn = static_cast<double>(wn);
    const double slope = (nn * sxy - sx * sy) / (nn * sxx - sx * sx);
    if (slope > 0 && !after) return false;
  }

  const auto limit_frame = std::min(au.n, au.frame(limit));
  auto bound = std::min(limit_frame, j + au.max_ext + 1);
  bool next_limited = false;
  if (next_in) {
    const auto nf = au.frame(*next_in);
    if (nf > j && nf < bound) {
      bound = nf;
      next_limited = true;
    }
  }
  std::optional<std::int64_t> target;
  for (auto s = j; s < bound; ++s) {
    if (s + au.hold <= limit_frame && au.quiet_run(s)) {
      target = s * au.hop + au.pad;
      break;
    }
  }
  static constexpr std::string_view kEnters =
      "clipped tail? extending the out-edge would enter retake/off-camera speech";
  if (target) {
    if (au.enters(*target, b)) {
      st.report.flags.emplace_back(kEnters);
      st.out_flagged = true;
      return false;
    }
    target = std::min(*target, limit);
    if (*target <= b) return false;
  } else if (next_limited) {
    if (au.enters(*next_in, b)) {
      st.report.flags.emplace_back(kEnters);
      st.out_flagged = true;
      return false;
    }
    target = *next_in;
  } else if (limit_frame <= j + au.max_ext + 1) {
    target = limit;
  } else {
    st.report.flags.push_back(
        fmt::format("clipped tail? still sounding {} ms after the out-edge", au.p.max_extend_ms));
    st.out_flagged = true;
    return false;
  }
  auto moved = au.grid.ceil(*target);
  if (moved > au.end) moved = std::max(b, au.grid.floor(au.end));
  if (moved <= b) return false;
  st.report.moves.push_back(EdgeMove{Edge::Out, SampleTime{b}, SampleTime{moved}, iteration});
  st.b = moved;
  return true;
}

// True when the in-edge moved.
bool check_head(const SeamAudio& au, EdgeState& st, std::optional<std::int64_t> prev_end,
                std::uint32_t iteration) {
  const auto a = st.a;
  if (prev_end && *prev_end >= a) return false;
  std::int64_t lower = 0;
  auto join = std::upper_bound(au.lv.joins.begin(), au.lv.joins.end(), a);
  if (join != au.lv.joins.begin()) lower = std::max<std::int64_t>(*std::prev(join), 0);
  if (a <= lower) return false;

  const auto k = au.frame(a);
  const auto w0 = std::max<std::int64_t>(k - au.look, 0);
  const auto w1 = std::max(std::min(au.n, k + au.look), k + 1);
  const auto m1 = std::max(k, w0 + 1);
  auto rises = [&](auto level, double threshold) {
    double top = -1e300, low = 1e300;
    for (auto x = w0; x < w1; ++x) top = std::max(top, level(x));
    for (auto x = w0; x < m1; ++x) low = std::min(low, level(x));
    return top > threshold && level(k) - low >= au.p.rise_db;
  };
  bool held = true;
  for (auto x = k; x < std::min(au.n, k + au.look); ++x) held = held && au.rms(x) > au.lo;
  const bool in_sound = rises([&](std::int64_t x) { return au.rms(x); }, au.lo) ||
                        rises([&](std::int64_t x) { return au.hf(x); }, au.hf_lo) || held;
  if (!in_sound) return false;

  const auto lower_frame = au.frame(lower);
  const auto floor_frame = std::max({lower_frame, k - au.max_ext, std::int64_t{0}});
  std::optional<std::int64_t> q;
  for (auto e = k; e >= floor_frame; --e) {
    if (e - au.hold >= lower_frame && au.quiet_run(e - au.hold)) {
      q = e * au.hop;
      break;
    }
  }
  std::int64_t target = 0;
  if (q) {
    if (prev_end && *q < *prev_end) {
      st.report.flags.emplace_back(
          "clipped head? quiet point before the in-edge lies inside the previous keep");
      st.in_flagged = true;
      return false;
    }
    target = *q - au.pad;
    if (std::any_of(au.no_enter.begin(), au.no_enter.end(),
                    [&](const Span2& s) { return s.first < a && target < s.second; })) {
      st.report.flags.emplace_back(
          "clipped head? extending the in-edge would enter retake/off-camera speech");
      st.in_flagged = true;
      return false;
    }
    target = std::max(target, lower);
    if (target >= a) return false;
  } else if (lower_frame >= k - au.max_ext) {
    target = lower;
  } else {
    st.report.flags.push_back(
        fmt::format("clipped head? sounding for {} ms before the in-edge", au.p.max_extend_ms));
    st.in_flagged = true;
    return false;
  }
  auto moved = au.grid.floor(target);
  if (moved < 0) moved = std::min(a, au.grid.ceil(0));
  if (moved >= a) return false;
  st.report.moves.push_back(EdgeMove{Edge::In, SampleTime{a}, SampleTime{moved}, iteration});
  st.a = moved;
  return true;
}

}  // namespace

std::string still_moving(std::uint32_t passes) {
  return fmt::format("edges still moving after {} iterations", passes);
}

Verified verify(std::span<const AudioKeep> keeps, const AudioLevels& levels,
                std::span<const std::pair<std::int64_t, std::int64_t>> no_enter,
                std::span<const std::int64_t> exempt, const grid::FrameGrid& grid, double lo_db,
                double hf_lo_db, std::int64_t end, const vx_core::profile::VerifierParams& params) {
  SeamAudio au{levels, no_enter, grid, lo_db, hf_lo_db, end, params, 0, 1, 1, 1, 1, 0, 0, {}};
  au.n = static_cast<std::int64_t>(std::min(levels.rms.size(), levels.hf.size()));
  au.hop = std::max<std::int64_t>(levels.hop, 1);
  au.hold = std::max<std::int64_t>(ms_frames(levels.rate, params.hold_ms, au.hop), 1);
  au.look = std::max<std::int64_t>(ms_frames(levels.rate, params.look_ms, au.hop), 1);
  au.after = std::max<std::int64_t>(ms_frames(levels.rate, params.after_ms, au.hop), 1);
  au.max_ext = ms_frames(levels.rate, params.max_extend_ms, au.hop);
  au.pad = ms_samples(levels.rate, params.pad_ms);
  au.masked.assign(static_cast<std::size_t>(au.n), 0);
  const auto near = static_cast<std::int64_t>(levels.rate / 100);
  for (auto [s, e] : levels.clicks) {
    const auto f0 = std::min(au.n, std::max<std::int64_t>(s - near, 0) / au.hop);
    const auto f1 = std::min(au.n, std::max<std::int64_t>(e + near, 0) / au.hop);
    for (auto k = f0; k < f1; ++k) au.masked[static_cast<std::size_t>(k)] = 1;
  }
  auto is_exempt = [&](std::int64_t x) {
    return std::find(exempt.begin(), exempt.end(), x) != exempt.end();
  };

  Verified out;
  for (std::size_t i = 0; i < keeps.size(); ++i) {
    EdgeState st;
    st.a = keeps[i].a_in.value;
    st.b = keeps[i].a_out.value;
    st.report.original = keeps[i];
    if (au.n == 0) {
      out.keeps.push_back(keeps[i]);
      out.reports.push_back(st.report);
      continue;
    }
    const bool out_exempt = is_exempt(st.b);
    const bool in_exempt = is_exempt(st.a);
    std::optional<std::int64_t> prev_end;
    if (!out.keeps.empty()) prev_end = out.keeps.back().a_out.value;
    std::optional<std::int64_t> next_in;
    if (i + 1 < keeps.size()) next_in = keeps[i + 1].a_in.value;

    for (std::uint32_t it = 0;; ++it) {
      if (it == params.max_iterations) {
        st.report.flags.push_back(still_moving(params.max_iterations));
        break;
      }
      bool tail = false;
      if (!out_exempt && !st.out_flagged) tail = check_tail(au, st, next_in, it);
      bool head = false;
      if (!in_exempt && !st.in_flagged) head = check_head(au, st, prev_end, it);
      if (!head && !tail) break;
    }
    st.report.status = !st.report.flags.empty()   ? SeamStatus::Flagged
                       : !st.report.moves.empty() ? SeamStatus::Extended
                                                  : SeamStatus::Ok;
    if (!out.keeps.empty() && st.a <= out.keeps.back().a_out.value) {
      auto& prev = out.keeps.back();
      auto& rep = out.reports.back();
      prev.a_out.value = std::max(prev.a_out.value, st.b);
      rep.merged.push_back({static_cast<std::uint64_t>(i), out.keeps.size() - 1});
      rep.moves.insert(rep.moves.end(), st.report.moves.begin(), st.report.moves.end());
      rep.flags.insert(rep.flags.end(), st.report.flags.begin(), st.report.flags.end());
      rep.status = std::max({rep.status, st.report.status, SeamStatus::Extended});
      continue;
    }
    out.keeps.push_back(AudioKeep{SampleTime{st.a}, SampleTime{st.b}});
    out.reports.push_back(std::move(st.report));
  }
  return out;
}

}  // namespace vx_plan::verifier
