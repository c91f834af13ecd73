#include "vx_looks/corner/layer_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace vx_jobs::corner::layer {

namespace {

// How many cuts fall at or before `frame`: frames with equal counts share a
// segment.
std::size_t layer_geometry_segment_of(std::span<const std::int64_t> cuts, std::int64_t frame) {
  return static_cast<std::size_t>(std::upper_bound(cuts.begin(), cuts.end(), frame) - cuts.begin());
}

bool layer_geometry_same_segment(std::span<const std::int64_t> cuts, std::size_t a, std::size_t b) {
  return layer_geometry_segment_of(cuts, static_cast<std::int64_t>(a)) ==
         layer_geometry_segment_of(cuts, static_cast<std::int64_t>(b));
}

}  // namespace

ShoulderValues fill_line_gaps(std::span<const std::optional<ShoulderValue>> values,
                              std::span<const std::int64_t> cuts) {
  const std::size_t n = values.size();
  ShoulderValues out(values.begin(), values.end());
  for (std::size_t i = 0; i < n; ++i) {
    if (values[i]) continue;
    for (std::size_t k = 1; k < n; ++k) {
      if (k <= i && values[i - k] && layer_geometry_same_segment(cuts, i, i - k)) {
        out[i] = values[i - k];
        break;
      }
      if (i + k < n && values[i + k] && layer_geometry_same_segment(cuts, i, i + k)) {
        out[i] = values[i + k];
        break;
      }
    }
  }
  return out;
}

std::vector<ShoulderValue> window_line_values(std::span<const std::optional<ShoulderValue>> values,
                                              std::span<const std::int64_t> cuts,
                                              std::size_t centre, std::size_t first,
                                              std::size_t end) {
  std::vector<ShoulderValue> out;
  for (std::size_t j = first; j < end && j < values.size(); ++j)
    if (values[j] && layer_geometry_same_segment(cuts, centre, j)) out.push_back(*values[j]);
  return out;
}

ShoulderValues smooth_lines(std::span<const std::optional<ShoulderValue>> values,
                            std::span<const std::int64_t> cuts) {
  const std::size_t n = values.size();
  ShoulderValues out(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (!values[i]) continue;
    const auto window = window_line_values(values, cuts, i, i >= 7 ? i - 7 : 0, std::min(n, i + 8));
    double line = 0;
    double band = 0;
    for (const auto& [l, b] : window) {
      line += l;
      band += b;
    }
    const auto count = static_cast<double>(std::max<std::size_t>(window.size(), 1));
    out[i] = ShoulderValue{line / count, band / count};
  }
  return out;
}

std::vector<double> gauss_kernel(double sigma, std::int64_t first, std::int64_t last) {
  std::vector<double> out;
  for (std::int64_t i = first; i <= last; ++i)
    out.push_back(std::exp(-static_cast<double>(i * i) / (2.0 * sigma * sigma)));
  return out;
}

std::vector<std::uint8_t> finish_smoothed_matte(std::span<const std::uint32_t> sums,
                                                std::uint32_t weight,
                                                std::span<const std::uint8_t> matte,
                                                std::size_t first, std::size_t end) {
  std::vector<std::uint8_t> out;
  if (weight == 0) return std::vector<std::uint8_t>(matte.begin() + first, matte.begin() + end);
  out.reserve(end - first);
  for (std::size_t p = first; p < end; ++p) {
    const std::uint32_t mean = (sums[p] + weight / 2) / weight;
    out.push_back(static_cast<std::uint8_t>(std::min<std::uint32_t>(matte[p], mean)));
  }
  return out;
}

std::vector<float> tent_taps(double centre, double support, std::int64_t first, std::int64_t last) {
  std::vector<float> out;
  for (std::int64_t j = first; j <= last; ++j)
    out.push_back(static_cast<float>(
        std::max(1.0 - std::abs((static_cast<double>(j) - centre) / support), 0.0)));
  return out;
}

std::vector<WeightEntry> resample_weights(double scale, std::size_t source_len,
                                          std::size_t out_first, std::size_t out_end) {
  std::vector<WeightEntry> out;
  if (source_len == 0) return out;
  const double support = scale < 1.0 ? 1.0 / scale : 1.0;
  for (std::size_t i = out_first; i < out_end; ++i) {
    const double centre = (static_cast<double>(i) + 0.5) / scale - 0.5;
    const auto first =
        std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(centre - support)), 0);
    const auto last =
        std::min<std::int64_t>(static_cast<std::int64_t>(source_len) - 1,
                               static_cast<std::int64_t>(std::ceil(centre + support)));
    auto weights = tent_taps(centre, support, first, last);
    float sum = 0;
    for (float w : weights) sum += w;
    if (sum > 0)
      for (float& w : weights) w /= sum;
    out.push_back({static_cast<std::size_t>(first), std::move(weights)});
  }
  return out;
}

}  // namespace vx_jobs::corner::layer
