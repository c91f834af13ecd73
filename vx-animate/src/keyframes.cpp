#include "vx_animate/keyframes.hpp"

#include <algorithm>
#include <cmath>

namespace vx_animate::keyframes {

namespace {
// A CSS timing curve through (0, 0), (x1, y1), (x2, y2), (1, 1): the y of the
// point whose x is f, found by bisection on the curve's parameter (x grows
// with it for control points inside 0..1).
double bezier_timing(double x1, double y1, double x2, double y2, double f) {
  auto coord = [](double p1, double p2, double s) {
    const double r = 1 - s;
    return 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s;
  };
  double lo = 0, hi = 1, s = f;
  for (int i = 0; i < 60; ++i) {
    s = (lo + hi) / 2;
    if (coord(x1, x2, s) < f)
      lo = s;
    else
      hi = s;
  }
  return coord(y1, y2, (lo + hi) / 2);
}
}  // namespace

double eased(KeyEase ease, double f) {
  f = std::clamp(f, 0.0, 1.0);
  switch (ease) {
    case KeyEase::Linear:
      return f;
    case KeyEase::EaseIn:
      return bezier_timing(0.42, 0, 1, 1, f);
    case KeyEase::EaseOut:
      return bezier_timing(0, 0, 0.58, 1, f);
    case KeyEase::EaseInOut:
      return bezier_timing(0.42, 0, 0.58, 1, f);
    case KeyEase::Hold:
      break;
  }
  return f < 1 ? 0 : 1;
}

Track normalized(std::vector<Key> keys) {
  std::stable_sort(keys.begin(), keys.end(),
                   [](const Key& a, const Key& b) { return a.at < b.at; });
  Track t;
  for (Key& k : keys) {
    if (!t.keys.empty() && t.keys.back().at == k.at)
      t.keys.back() = k;
    else
      t.keys.push_back(k);
  }
  return t;
}

Lookup find_key(const Track& t, std::int64_t at) {
  auto it = std::lower_bound(t.keys.begin(), t.keys.end(), at,
                             [](const Key& k, std::int64_t v) { return k.at < v; });
  return {it != t.keys.end() && it->at == at, static_cast<std::size_t>(it - t.keys.begin())};
}

std::optional<double> value_at(const Track& t, std::int64_t at) {
  if (t.keys.empty()) return std::nullopt;
  if (at < t.keys.front().at) return t.keys.front().value;
  if (at >= t.keys.back().at) return t.keys.back().value;
  // The last key not after `at` and the first after it: their times always
  // differ, so keys that share one time never make a zero span, and of such
  // keys the later one's value holds and leads on.
  auto next = std::upper_bound(t.keys.begin(), t.keys.end(), at,
                               [](std::int64_t v, const Key& k) { return v < k.at; });
  const Key& a = *(next - 1);
  const Key& b = *next;
  const double span = static_cast<double>(b.at) - static_cast<double>(a.at);
  const double f = (static_cast<double>(at) - static_cast<double>(a.at)) / span;
  return a.value + (b.value - a.value) * eased(a.ease, f);
}

}  // namespace vx_animate::keyframes
