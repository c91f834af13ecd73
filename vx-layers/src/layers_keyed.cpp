#include "vx_layers/layers_keyed.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "vx_core/int128.hpp"

namespace vx_jobs::layers {

namespace kf = vx_animate::keyframes;

Transform keyed_transform(const Item& item, std::int64_t at) {
  Transform t = item.transform;
  auto value = [&](const char* name) -> std::optional<double> {
    auto track = item.keyframes.find(name);
    if (track == item.keyframes.end()) return std::nullopt;
    return kf::value_at(kf::normalized(track->second.keys), at);
  };
  if (auto v = value("x")) t.x = *v;
  if (auto v = value("y")) t.y = *v;
  if (auto v = value("scale")) {
    t.w *= *v;
    t.h *= *v;
  }
  if (auto v = value("rotation")) t.rotation_deg = *v;
  if (auto v = value("opacity")) t.opacity = std::clamp(*v, 0.0, 1.0);
  return t;
}

Transform adapt(const Transform& t, double width, double height) {
  if (std::abs(width - 1080) <= 0.5 && std::abs(height - 1920) <= 0.5) return t;
  const double turn = std::fmod(std::fmod(t.rotation_deg, 360.0) + 360.0, 360.0);
  const bool upright = turn <= 1e-6 || 360.0 - turn <= 1e-6;
  if (t.w >= 972 && t.h >= 1728 && upright) {
    auto focus = [](double pos, double size, double ref) {
      return std::abs(size - ref) < 1e-9 ? 0.5
                                         : std::clamp((size / 2 - pos) / (size - ref), 0.0, 1.0);
    };
    const double cx = t.cover ? (*t.cover)[0] : focus(t.x, t.w, 1080);
    const double cy = t.cover ? (*t.cover)[1] : focus(t.y, t.h, 1920);
    const double s = std::max(width / t.w, height / t.h);
    const double w = t.w * s, h = t.h * s;
    Transform out = t;
    out.x = w / 2 - (w - width) * cx;
    out.y = h / 2 - (h - height) * cy;
    out.w = w;
    out.h = h;
    return out;
  }
  const double rx = width / 1080, ry = height / 1920, rs = std::min(rx, ry);
  Transform out = t;
  out.x *= rx;
  out.y *= ry;
  out.w *= rs;
  out.h *= rs;
  return out;
}

}  // namespace vx_jobs::layers

namespace vx_jobs::export_ {

std::int64_t keyframe_time_us(std::int64_t sample, std::uint32_t sample_rate) {
  const vx_core::i128 us =
      static_cast<vx_core::i128>(sample) * 1'000'000 / std::max<std::uint32_t>(sample_rate, 1);
  if (us < vx_core::kI64Min || us > vx_core::kI64Max) return 0;
  return static_cast<std::int64_t>(us);
}

std::vector<Keyframe> keyframe_transforms(std::span<const std::int64_t> times,
                                          const layers::Item& item, Canvas canvas,
                                          std::uint32_t rate) {
  std::vector<Keyframe> out;
  out.reserve(times.size());
  for (const std::int64_t t : times)
    out.push_back({keyframe_time_us(t, rate),
                   layers::adapt(layers::keyed_transform(item, t), canvas.width, canvas.height)});
  return out;
}

}  // namespace vx_jobs::export_
