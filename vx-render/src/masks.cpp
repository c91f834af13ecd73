#include "vx_render/masks.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vx_render::masks {

std::expected<Mask, std::string> check(const Mask& mask) {
  const std::pair<const char*, double> numbers[] = {{"x", mask.x},
                                                    {"y", mask.y},
                                                    {"w", mask.w},
                                                    {"h", mask.h},
                                                    {"rotation_deg", mask.rotation_deg},
                                                    {"feather", mask.feather},
                                                    {"corner", mask.corner}};
  for (const auto& [key, value] : numbers)
    if (!std::isfinite(value))
      return std::unexpected(std::string("the mask's ") + key + " isn't a number");
  Mask out = mask;
  out.x = std::clamp(mask.x, -1.0, 2.0);
  out.y = std::clamp(mask.y, -1.0, 2.0);
  out.w = std::clamp(mask.w, 0.01, 4.0);
  out.h = std::clamp(mask.h, 0.01, 4.0);
  out.rotation_deg = std::fmod(mask.rotation_deg, 360.0);
  if (out.rotation_deg < 0) out.rotation_deg += 360.0;
  // A tiny negative remainder rounds up to exactly 360 when shifted.
  if (out.rotation_deg >= 360.0) out.rotation_deg = 0;
  out.feather = std::clamp(mask.feather, 0.0, 1.0);
  out.corner = std::clamp(mask.corner, 0.0, 1.0);
  return out;
}

}  // namespace vx_render::masks
