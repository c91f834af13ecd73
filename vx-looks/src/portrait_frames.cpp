#include "vx_looks/portrait_frames.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vx_core/int128.hpp"
#include "vx_render/portrait.hpp"

namespace vx_jobs::portrait {

std::vector<bool> person_frames(std::span<const double> samples, double frame_duration,
                                std::size_t first, std::size_t end) {
  std::vector<bool> out;
  for (std::size_t f = first; f < end; ++f) {
    if (samples.empty()) {
      out.push_back(false);
      continue;
    }
    const double at = std::min(static_cast<double>(f) * frame_duration * 8.0,
                               static_cast<double>(samples.size() - 1));
    out.push_back(samples[static_cast<std::size_t>(std::round(at))] >= 0.05);
  }
  return out;
}

std::vector<std::uint8_t> fallback_mask(std::uint32_t width, std::uint32_t height,
                                        std::size_t first, std::size_t end) {
  std::vector<std::uint8_t> out;
  if (width == 0 || height == 0) return out;
  out.reserve(end > first ? end - first : 0);
  for (std::size_t i = first; i < end; ++i) {
    const double x = static_cast<double>(i % width) / width;
    const double y = static_cast<double>(i / width) / height;
    const double dx = (x - 0.5) / 0.22;
    const double dy = (y - 0.55) / 0.32;
    out.push_back(dx * dx + dy * dy <= 1.0 ? 255 : 0);
  }
  return out;
}

std::vector<std::pair<double, double>> blur_steps(const vx_animate::keyframes::Track& track,
                                                  double default_strength, std::int64_t rate_num,
                                                  std::int64_t rate_den, std::int64_t sample_rate,
                                                  std::int64_t first, std::int64_t last) {
  std::vector<std::pair<double, double>> out;
  if (sample_rate == 0) return out;
  for (std::int64_t i = first; i <= last; ++i) {
    const vx_core::i128 wide = static_cast<vx_core::i128>(i) * rate_den * sample_rate /
                               std::max<std::int64_t>(rate_num, 1);
    const std::int64_t t = wide > std::numeric_limits<std::int64_t>::max() ||
                                   wide < std::numeric_limits<std::int64_t>::min()
                               ? 0
                               : static_cast<std::int64_t>(wide);
    const double strength = vx_animate::keyframes::value_at(track, t).value_or(default_strength);
    out.emplace_back(static_cast<double>(t) / static_cast<double>(sample_rate),
                     vx_render::video::Portrait::sigma_for(strength));
  }
  return out;
}

}  // namespace vx_jobs::portrait
