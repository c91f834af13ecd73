#include "vx_color/auto_grade.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vx_color {
namespace {

double auto_luminance(const Rgb& c) {
  return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
}

bool auto_below_clip(const Rgb& c) {
  return c[0] < 0.98 && c[1] < 0.98 && c[2] < 0.98;
}

struct AutoLch {
  double l, c, h;
};

AutoLch auto_to_lch(const Rgb& linear) {
  const Rgb lab = linear_to_oklab(linear);
  double h = std::atan2(lab[2], lab[1]) * 180.0 / std::numbers::pi;
  if (h < 0) h += 360.0;
  return {lab[0], std::hypot(lab[1], lab[2]), h};
}

double auto_balance_score(const Rgb& e, double t, double k) {
  const Rgb w = mul(white_balance(t, k), e);
  const double y = std::max(auto_luminance(w), 1e-9);
  const double rg = (w[0] - w[1]) / y, bg = (w[2] - w[1]) / y;
  return rg * rg + bg * bg;
}

double auto_round2(double v) {
  return std::round(v * 100.0) / 100.0;
}

// Piecewise linear through the skin-ratio points, held beyond the ends.
double auto_skin_curve(double ratio, const std::array<double, 5>& values) {
  constexpr std::array<double, 5> kAt{0.06, 0.085, 0.112, 0.143, 0.16};
  if (ratio <= kAt.front()) return values.front();
  if (ratio >= kAt.back()) return values.back();
  std::size_t i = 1;
  while (ratio > kAt[i]) ++i;
  const double f = (ratio - kAt[i - 1]) / (kAt[i] - kAt[i - 1]);
  return values[i - 1] + f * (values[i] - values[i - 1]);
}

void auto_sort_total(std::vector<double>& v) {
  std::sort(v.begin(), v.end(), [](double a, double b) {
    return std::strong_order(a, b) == std::strong_ordering::less;
  });
}

}  // namespace

std::optional<double> percentile(std::vector<double> values, double q) {
  if (values.empty()) return std::nullopt;
  auto_sort_total(values);
  const auto at = static_cast<std::size_t>(std::round(q * static_cast<double>(values.size() - 1)));
  return values[std::min(at, values.size() - 1)];
}

std::optional<double> skin_hue(std::span<const Rgb> samples) {
  std::vector<double> hues;
  for (const Rgb& s : samples) {
    if (!auto_below_clip(s) || auto_luminance(s) <= 0.01) continue;
    const AutoLch lch = auto_to_lch(s);
    if (lch.c >= 0.03 && lch.c <= 0.2 && lch.h >= 0 && lch.h <= 120) hues.push_back(lch.h);
  }
  if (hues.size() < 8) return std::nullopt;
  auto_sort_total(hues);
  return hues[hues.size() / 2];
}

Params auto_grade(std::span<const Rgb> pixels, std::span<const Rgb> face_pixels,
                  bool protect_skin) {
  Params out;
  out.color_math_version = 1;
  out.auto_applied = true;
  out.protect_skin = protect_skin;

  std::vector<const Rgb*> usable;
  for (const Rgb& p : pixels)
    if (auto_below_clip(p) && auto_luminance(p) > 0.01) usable.push_back(&p);

  if (usable.size() >= 16) {
    Rgb sums{0, 0, 0};
    for (const Rgb* p : usable)
      for (int i = 0; i < 3; ++i) sums[i] += std::pow((*p)[i], 6);
    Rgb e;
    for (int i = 0; i < 3; ++i)
      e[i] = std::pow(sums[i] / static_cast<double>(usable.size()), 1 / 6.0);

    int best_t = 0, best_k = 0;
    double best = auto_balance_score(e, 0, 0);
    // Temperature outside, tint inside; only a strictly lower score wins.
    auto search = [&](int around_t, int around_k, int reach, int step) {
      for (int t = std::max(around_t - reach, -100); t <= std::min(around_t + reach, 100);
           t += step)
        for (int k = std::max(around_k - reach, -100); k <= std::min(around_k + reach, 100);
             k += step)
          if (double s = auto_balance_score(e, t, k); s < best) best = s, best_t = t, best_k = k;
    };
    search(0, 0, 100, 10);
    search(best_t, best_k, 10, 2);
    search(best_t, best_k, 5, 1);
    out.temperature = best_t;
    out.tint = best_k;
  }

  const Matrix3 wb = white_balance(out.temperature, out.tint);
  std::vector<double> skin_l, skin_ratio;
  for (const Rgb& f : face_pixels) {
    if (!auto_below_clip(f)) continue;
    Rgb c = mul(wb, f);
    for (double& v : c) v = std::max(v, 0.0);
    const AutoLch lch = auto_to_lch(c);
    if (lch.l <= 0.1 || lch.l >= 0.99 || lch.h < 20 || lch.h > 100) continue;
    const double ratio = lch.c / lch.l;
    if (ratio < 0.02 || ratio > 0.3) continue;
    skin_l.push_back(lch.l);
    skin_ratio.push_back(ratio);
  }
  if (skin_l.size() >= 16) {
    const double ml = *percentile(skin_l, 0.5), mr = *percentile(skin_ratio, 0.5);
    const double lowest = auto_skin_curve(mr, {0.76, 0.70, 0.62, 0.50, 0.30});
    const double target = auto_skin_curve(mr, {0.86, 0.80, 0.71, 0.60, 0.44});
    const double highest = auto_skin_curve(mr, {0.95, 0.90, 0.82, 0.72, 0.53});
    if (ml < lowest || ml > highest)
      out.exposure = auto_round2(std::clamp(3 * std::log2(target / ml), -2.0, 2.0));
  } else {
    std::vector<double> lum;
    lum.reserve(pixels.size());
    for (const Rgb& p : pixels) lum.push_back(auto_luminance(p));
    if (auto m = percentile(std::move(lum), 0.5); m && *m > 0.0001)
      out.exposure = auto_round2(std::clamp(0.5 * std::log2(0.18 / *m), -1.0, 1.0));
  }

  std::vector<double> encoded;
  encoded.reserve(pixels.size());
  const double gain = std::exp2(out.exposure);
  for (const Rgb& p : pixels)
    encoded.push_back(std::pow(std::clamp(gain * auto_luminance(p), 0.0, 4.0), 1 / 2.4));
  const auto lo = percentile(encoded, 0.005), hi = percentile(encoded, 0.995);
  if (lo && hi) {
    out.blacks = 0.0 - std::min(std::round(50 * std::max(*lo - 0.02, 0.0) / 0.1), 50.0);
    out.whites = std::min(std::round(50 * std::max(0.98 - *hi, 0.0) / 0.1), 50.0);
  }
  out.skin_hue = skin_hue(face_pixels);
  return out;
}

}  // namespace vx_color
