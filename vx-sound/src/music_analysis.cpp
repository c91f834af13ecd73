#include <algorithm>
#include <cmath>

#include "vx_sound/music.hpp"

namespace vx_jobs::music {

namespace {
// 10·log10 of the mean power of the levels in [from, to).
double music_mean_level(std::span<const Segment> s, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += std::pow(10.0, s[i].level_db / 10.0);
  return 10.0 * std::log10(sum / static_cast<double>(to - from) + 1e-12);
}
}  // namespace

std::vector<double> onset_envelope(std::span<const double> flux, std::size_t window) {
  const std::size_t n = flux.size(), c = window / 2;
  std::vector<double> out(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t from = i > c ? i - c : 0, to = std::min(n, i + c);
    if (from >= to) continue;
    double sum = 0;
    for (std::size_t j = from; j < to; ++j) sum += flux[j];
    out[i] = std::max(flux[i] - sum / static_cast<double>(to - from), 0.0);
  }
  return out;
}

std::vector<double> segment_novelty(std::span<const Segment> segments) {
  const std::size_t n = segments.size();
  std::vector<double> out(n, 0.0);
  for (std::size_t f = 2; f + 2 <= n; ++f) {
    const auto& a = segments[f - 2];
    const auto& b = segments[f - 1];
    const auto& c = segments[f];
    const auto& d = segments[f + 1];
    const double level = (c.level_db + d.level_db) / 2 - (a.level_db + b.level_db) / 2;
    const double bright =
        (c.brightness + d.brightness) / 800.0 - (a.brightness + b.brightness) / 800.0;
    out[f] = std::hypot(level, bright);
  }
  return out;
}

std::vector<std::pair<std::size_t, double>> drop_candidates(std::span<const Segment> segments,
                                                            double reference_db) {
  std::vector<std::pair<std::size_t, double>> out;
  const std::size_t n = segments.size();
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double after = music_mean_level(segments, i, std::min(n, i + 2));
    const double before = music_mean_level(segments, i >= 2 ? i - 2 : 0, i);
    if (after - before >= 6.0 && after >= reference_db - 3.0) out.emplace_back(i, after - before);
  }
  return out;
}

}  // namespace vx_jobs::music
