#include "vx_animate/flash.hpp"

#include <algorithm>
#include <cmath>

namespace vx_animate::flash {
namespace {

// The thresholds of the accessibility guidelines' general and red flashes.
constexpr double kChange = 0.1;
constexpr double kDarkerBelow = 0.8;
constexpr double kRedShare = 0.8;
constexpr std::size_t kFlashesOverSafe = 4;

double linear(unsigned char c) {
  const double v = c / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

std::uint64_t edge(double fraction, std::uint64_t size) {
  // std::round takes halves away from zero.
  const auto at = static_cast<std::uint64_t>(std::round(fraction * static_cast<double>(size)));
  return std::min(size, at);
}

struct Sampled {
  double luminance = 0;
  bool red = false;
};

Sampled sample(const Region& r, std::string_view pixels, std::uint64_t width, std::uint64_t height,
               std::uint64_t bpp) {
  const std::uint64_t x0 = edge(r.left, width), x1 = edge(r.right, width);
  const std::uint64_t y0 = edge(r.top, height), y1 = edge(r.bottom, height);
  // Fewer than three bytes cannot hold a pixel's colour: nothing is sampled.
  if (x1 <= x0 || y1 <= y0 || bpp < 3) return {};
  const std::uint64_t step = std::max<std::uint64_t>((x1 - x0) * (y1 - y0) / 4096, 1);
  double sr = 0, sg = 0, sb = 0, sl = 0;
  std::uint64_t n = 0, counter = 0;
  for (std::uint64_t y = y0; y < y1; ++y)
    for (std::uint64_t x = x0; x < x1; ++x) {
      if (++counter % step != 0) continue;
      const std::uint64_t at = (y * width + x) * bpp;
      // Pixels a short buffer does not hold are not sampled.
      if (at + 3 > pixels.size()) continue;
      const double lr = linear(static_cast<unsigned char>(pixels[at]));
      const double lg = linear(static_cast<unsigned char>(pixels[at + 1]));
      const double lb = linear(static_cast<unsigned char>(pixels[at + 2]));
      sr += lr, sg += lg, sb += lb;
      sl += 0.2126 * lr + 0.7152 * lg + 0.0722 * lb;
      ++n;
    }
  if (n == 0) return {};
  const double all = sr + sg + sb;
  return {sl / static_cast<double>(n), all > 1e-6 && sr >= kRedShare * all};
}

void follow(Track& t, const Sampled& s, double time) {
  if (!t.prev) {
    t.prev = s.luminance;
  } else {
    const double p = *t.prev, l = s.luminance;
    const double d = l - p;
    const bool dark_enough = std::min(l, p) < kDarkerBelow;
    const int dir = !dark_enough ? 0 : d >= kChange ? 1 : d <= -kChange ? -1 : 0;
    if (dir != 0) {
      if (t.last_dir == 0 || t.last_dir == dir) {
        t.pending = true;
      } else if (t.pending) {
        t.flashes.push_back(time);
        t.pending = false;
      } else {
        t.pending = true;
      }
      t.last_dir = dir;
      t.prev = l;
    } else if ((l > p && t.last_dir == 1) || (l < p && t.last_dir == -1)) {
      // The reference follows a steady ramp, so a reversal is measured from
      // its extreme.
      t.prev = l;
    }
  }
  if (t.red && *t.red != s.red) t.red_changes.push_back(time);
  t.red = s.red;
}

void add_warnings(std::vector<Warning>& out, const std::vector<double>& times,
                  std::string_view kind, const Region& r) {
  for (std::size_t i = 0; i < times.size(); ++i) {
    const double h = times[i];
    // Flash times are appended in frame order, so they are sorted.
    const auto from = times.begin() + static_cast<std::ptrdiff_t>(i);
    const auto within = static_cast<std::size_t>(std::lower_bound(from, times.end(), h + 1) - from);
    if (within < kFlashesOverSafe) continue;
    const double t = times[i + kFlashesOverSafe - 1];
    if (!out.empty()) {
      Warning& last = out.back();
      if (last.kind == kind && last.x == r.left && last.y == r.top && h <= last.end + 1) {
        last.end = std::max(last.end, t);
        last.count = std::max<std::uint64_t>(last.count, within);
        continue;
      }
    }
    out.push_back({std::string(kind), h, t, within, r.left, r.top});
  }
}

}  // namespace

Analyser::Analyser() {
  std::size_t i = 0;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      regions_[i++] = {col / 3.0, row / 3.0, (col + 1) / 3.0, (row + 1) / 3.0, {}};
  for (const double top : {1 / 6.0, 1 / 2.0})
    for (const double left : {1 / 6.0, 1 / 2.0})
      regions_[i++] = {left, top, left + 1 / 3.0, top + 1 / 3.0, {}};
}

void Analyser::frame(std::string_view pixels, std::uint64_t width, std::uint64_t height,
                     std::uint64_t bytes_per_pixel, double time) {
  for (auto& r : regions_) follow(r.track, sample(r, pixels, width, height, bytes_per_pixel), time);
}

std::vector<Warning> Analyser::warnings() const {
  std::vector<Warning> out;
  for (const auto& r : regions_) {
    add_warnings(out, r.track.flashes, "general", r);
    // A red flash is a change into red and back out: every second change.
    std::vector<double> red;
    for (std::size_t i = 1; i < r.track.red_changes.size(); i += 2)
      red.push_back(r.track.red_changes[i]);
    add_warnings(out, red, "red", r);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Warning& a, const Warning& b) { return a.start < b.start; });
  return out;
}

}  // namespace vx_animate::flash
