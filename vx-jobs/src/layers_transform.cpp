#include <algorithm>
#include <cmath>

#include "vx_jobs/layers.hpp"

namespace vx_jobs::layers {

std::expected<Transform, std::string> Transform::checked() const {
  const bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(w) &&
                      std::isfinite(h) && std::isfinite(rotation_deg) && std::isfinite(opacity) &&
                      (!cover || (std::isfinite((*cover)[0]) && std::isfinite((*cover)[1])));
  if (!finite || !(w > 0) || !(h > 0))
    return std::unexpected(std::string("not a place on the canvas"));
  Transform t = *this;
  t.x = std::clamp(x, -1920.0, 3840.0);
  t.y = std::clamp(y, -1920.0, 3840.0);
  t.opacity = std::clamp(opacity, 0.0, 1.0);
  return t;
}

Transform Transform::full_frame(double width, double height, double fx, double fy) {
  // A focus that is not a number centres the picture.
  fx = std::isnan(fx) ? 0.5 : std::clamp(fx, 0.0, 1.0);
  fy = std::isnan(fy) ? 0.5 : std::clamp(fy, 0.0, 1.0);
  const double pw = std::max(width, 1.0);
  const double ph = std::max(height, 1.0);
  const double s = std::max(1080.0 / pw, 1920.0 / ph);
  Transform t;
  t.w = pw * s;
  t.h = ph * s;
  t.x = t.w / 2 - (t.w - 1080.0) * fx;
  t.y = t.h / 2 - (t.h - 1920.0) * fy;
  t.rotation_deg = 0;
  t.opacity = 1;
  t.cover = std::array<double, 2>{fx, fy};
  return t;
}

}  // namespace vx_jobs::layers
