#include <algorithm>
#include <cmath>

#include "values.hpp"
#include "vx_core/int128.hpp"
#include "vx_export/capcut.hpp"

namespace vx_jobs::capcut {

namespace {

using vx_core::json::Object;

double capcut_ease_in_out(double p) {
  return p < 0.5 ? 4 * p * p * p : 1 - std::pow(-2 * p + 2, 3) / 2;
}

bool capcut_same(const ZoomSample& a, double s, double x, double y) {
  return std::fabs(a.zoom - s) <= 1e-9 && std::fabs(a.x - x) <= 1e-9 && std::fabs(a.y - y) <= 1e-9;
}

}  // namespace

double ZoomPunch::z_at(std::int64_t t, std::int64_t shift) const {
  if (keys.empty() || t < keys.front().at - shift) return 1.0;
  std::size_t i = 0;
  while (i + 1 < keys.size() && keys[i + 1].at - shift <= t) ++i;
  double level = keys[i].level;
  if (i + 1 < keys.size() && keys[i + 1].ramp) {
    const Key& next = keys[i + 1];
    double gap = static_cast<double>(next.at - keys[i].at);
    double p = gap > 0 ? std::clamp((t - keys[i].at) / gap, 0.0, 1.0) : 1.0;
    if (!next.linear) p = capcut_ease_in_out(p);
    level = keys[i].level + (next.level - keys[i].level) * p;
  }
  return 1 + (amount - 1) * level;
}

std::vector<std::int64_t> zoom_key_times(const std::vector<ZoomPunch>& zooms, std::int64_t a,
                                         std::int64_t b, std::uint32_t rate) {
  std::vector<std::int64_t> ticks{a, b};
  const std::int64_t step = std::max<std::int64_t>(1, round_away(rate * 0.25));
  for (const ZoomPunch& zoom : zooms) {
    for (std::size_t i = 0; i < zoom.keys.size(); ++i) {
      ticks.push_back(zoom.keys[i].at);
      if (i == 0 || !zoom.keys[i].ramp) continue;
      std::int64_t prev = zoom.keys[i - 1].at, gap = zoom.keys[i].at - prev;
      std::int64_t n = gap / step;
      for (std::int64_t j = 1; j < n; ++j) ticks.push_back(prev + gap * j / n);
    }
  }
  std::erase_if(ticks, [&](std::int64_t t) { return t < a || t > b; });
  std::sort(ticks.begin(), ticks.end());
  ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
  return ticks;
}

std::vector<ZoomSample> zoom_samples(const std::vector<std::int64_t>& positions, std::int64_t lo,
                                     std::int64_t hi, const ZoomData& zoom, std::int64_t shift,
                                     const std::vector<std::pair<double, double>>* shrink) {
  const bool curve = shrink && !shrink->empty();
  std::vector<ZoomSample> out;
  out.reserve(positions.size());
  for (std::int64_t u : positions) {
    const std::int64_t at = std::clamp(u, lo, std::max(lo, hi));
    // Without a zoom the offset is a negative zero, as CapCut writes it.
    double z = 1.0, dx = -0.0, dy = 0.0;
    for (const ZoomPunch& p : zoom.zooms) {
      if (p.start - shift <= at && at < p.end - shift) {
        z = p.z_at(at, shift);
        dx = -2 * (p.fx - 0.5);
        dy = 2 * (p.fy - 0.5);
        break;
      }
    }
    double g = 1.0, yo = 0.0;
    if (curve) {
      double f = shrink_at(*shrink, static_cast<double>(at) / static_cast<double>(zoom.rate));
      g = 1 - 0.4 * f + f / 180;
      yo = -0.7 * f;
    }
    out.push_back({u, z * g, (z - 1) * dx * g, yo + (z - 1) * dy * g});
  }
  return out;
}

KeyPoints key_values(const std::vector<ZoomSample>& samples, double (*value)(const ZoomSample&)) {
  KeyPoints out;
  out.reserve(samples.size());
  for (const ZoomSample& s : samples) out.emplace_back(s.position, value(s));
  return out;
}

void apply_zoom_keys(Value& document, const ZoomData& zoom,
                     const std::vector<std::pair<double, double>>* shrink, DraftIds& ids) {
  Value& tracks = member(document, "tracks");
  if (!tracks.is_array() || tracks.as_array().empty()) return;
  Value& list = member(tracks.as_array()[0], "segments");
  if (!list.is_array()) return;
  const std::int64_t r = zoom.rate;
  const std::int64_t ms = r / 1000;

  struct Keyed {
    Value* segment;
    KeyPoints scale, x, y;
  };
  std::vector<Keyed> keyed;
  for (Value& segment : list.as_array()) {
    const Value* target = segment.find("target_timerange");
    std::int64_t T = int_or_zero(target ? target->find("start") : nullptr);
    std::int64_t D = int_or_zero(target ? target->find("duration") : nullptr);
    std::int64_t A = muldiv(T, r, 1'000'000), B = muldiv(T + D, r, 1'000'000);
    auto ticks = zoom_key_times(zoom.zooms, A, B, zoom.rate);
    if (shrink)
      for (auto [t, amount] : *shrink)
        if (std::int64_t n = round_away(t * static_cast<double>(r)); A < n && n < B)
          ticks.push_back(n);
    std::sort(ticks.begin(), ticks.end());
    ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());

    auto entries = zoom_samples(ticks, A, std::max(A, B - 2 * ms), zoom, ms, shrink);
    if (entries.empty()) continue;
    const ZoomSample& first = entries.front();
    bool moves = std::any_of(entries.begin(), entries.end(), [&](const ZoomSample& e) {
      return !capcut_same(first, e.zoom, e.x, e.y);
    });
    if (!shrink && !moves && capcut_same(first, 1.0, 0.0, 0.0)) continue;
    Value& clip = member(segment, "clip");
    member(clip, "scale") = Object{{"x", first.zoom}, {"y", first.zoom}};
    member(clip, "transform") = Object{{"x", first.x}, {"y", first.y}};
    member(segment, "uniform_scale") = Object{{"on", true}, {"value", 1.0}};
    if (!moves) continue;
    // Keys sit at their time in the segment's source.
    const Value* source = segment.find("source_timerange");
    std::int64_t S = int_or_zero(source ? source->find("start") : nullptr);
    for (ZoomSample& e : entries) {
      std::int64_t us = muldiv(e.position, 1'000'000, r);
      e.position = S + std::min(std::max<std::int64_t>(us - T, 0), D);
    }
    keyed.push_back({&segment, key_values(entries, [](const ZoomSample& e) { return e.zoom; }),
                     key_values(entries, [](const ZoomSample& e) { return e.x; }),
                     key_values(entries, [](const ZoomSample& e) { return e.y; })});
  }
  for (Keyed& k : keyed)
    member(*k.segment, "common_keyframes") = common_keyframes(ids, k.scale, k.x, k.y);
}

}  // namespace vx_jobs::capcut
