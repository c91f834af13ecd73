#include "vx_jobs/transform.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vx_jobs::transform {

std::expected<Place, std::string> check(Place place, Target target) {
  if (target == Target::main_clip) place.w.reset(), place.h.reset();
  auto bad_side = [](const std::optional<double>& side) {
    return side && !(std::isfinite(*side) && *side > 0);
  };
  if (!std::isfinite(place.x) || !std::isfinite(place.y) || !std::isfinite(place.scale) ||
      !std::isfinite(place.rotation_deg) || !(place.scale > 0) || bad_side(place.w) ||
      bad_side(place.h))
    return std::unexpected(std::string("not a place on the frame"));
  place.x = std::clamp(place.x, -1.0, 2.0);
  place.y = std::clamp(place.y, -1.0, 2.0);
  place.scale = std::clamp(place.scale, 0.05, 5.0);
  if (place.w) place.w = std::clamp(*place.w, 0.01, 2.0);
  if (place.h) place.h = std::clamp(*place.h, 0.01, 2.0);
  place.rotation_deg = std::fmod(place.rotation_deg, 360.0);
  if (place.rotation_deg < 0) place.rotation_deg += 360.0;
  // A tiny negative remainder rounds up to exactly 360 when shifted.
  if (place.rotation_deg >= 360.0) place.rotation_deg = 0;
  return place;
}

bool off_frame(const Box& box, double width, double height) {
  const double turn = box.rotation * std::numbers::pi / 180.0;
  const double c = std::cos(turn);
  const double s = std::sin(turn);
  const double hx = (std::abs(box.w * c) + std::abs(box.h * s)) / 2;
  const double hy = (std::abs(box.w * s) + std::abs(box.h * c)) / 2;
  // Half a pixel either way is rounding, not a box leaving the frame.
  return box.cx - hx < -0.5 || box.cy - hy < -0.5 || box.cx + hx > width + 0.5 ||
         box.cy + hy > height + 0.5;
}

}  // namespace vx_jobs::transform
