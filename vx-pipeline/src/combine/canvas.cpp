#include <algorithm>
#include <numeric>

#include "vx_core/int128.hpp"
#include "vx_pipeline/combine.hpp"

namespace vx_jobs::combine {

using vx_core::i128;
using vx_core::schema::media::MediaInfo;
using vx_core::schema::media::VideoInfo;

std::int64_t frame_at_or_before(std::int64_t sample, const Canvas& canvas) {
  const i128 per = static_cast<i128>(canvas.fps[1]) * canvas.sample_rate;
  if (per == 0 || canvas.fps[0] <= 0) return 0;
  auto n = static_cast<std::int64_t>(static_cast<i128>(sample) * canvas.fps[0] / per);
  if (n <= 0) return n;
  // The quotient can land one frame late where a frame's first sample was
  // rounded up; walk back to the frame that really starts at or before.
  for (; n > 0; --n) {
    auto first = sample_of_frame(n, canvas.sample_rate, canvas.fps);
    if (first && sample >= *first) return n;
  }
  return 0;
}

std::int64_t frame_cycle_with(const std::vector<std::int64_t>& counts, const Canvas& canvas) {
  const std::int64_t num = std::max<std::int64_t>(canvas.fps[0], 1);
  const std::int64_t per = canvas.fps[1] * static_cast<std::int64_t>(canvas.sample_rate);
  const std::int64_t e = num / std::gcd(num, per);
  const std::int64_t samples =
      std::max<std::int64_t>(sample_of_frame(e, canvas.sample_rate, canvas.fps).value_or(1), 1);
  std::int64_t all = 1;
  for (std::int64_t c : counts)
    if (c > 0) all = std::lcm(all, c);
  return e * (all / std::gcd(samples, all));
}

std::array<std::uint32_t, 2> displayed_size(const VideoInfo& v) {
  int turn = v.rotation_deg % 180;
  if (turn < 0) turn += 180;
  return turn == 90 ? std::array{v.height, v.width} : std::array{v.width, v.height};
}

std::optional<Canvas> canvas_of(const MediaInfo& media) {
  if (!media.video || media.audio.empty()) return std::nullopt;
  const VideoInfo& v = *media.video;
  auto rate = v.avg_frame_rate ? v.avg_frame_rate : v.r_frame_rate;
  if (!rate) return std::nullopt;
  Canvas canvas;
  canvas.fps = {rate->num(), rate->den()};
  if (v.is_vfr) canvas.fps = nearest_standard_rate(rate->num(), rate->den());
  auto [w, h] = displayed_size(v);
  canvas.width = w;
  canvas.height = h;
  canvas.sample_rate = media.audio.front().sample_rate.get();
  canvas.channels = std::clamp(media.audio.front().channels, 1u, 2u);
  return canvas;
}

}  // namespace vx_jobs::combine
