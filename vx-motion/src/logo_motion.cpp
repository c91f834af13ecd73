#include "vx_motion/logo_motion.hpp"

#include <algorithm>
#include <cmath>

namespace vx_motion::logo_motion {

LogoMotion clamped(LogoMotion motion) {
  motion.speed = std::isfinite(motion.speed) ? std::clamp(motion.speed, 0.5, 2.0) : 1.0;
  motion.delay = std::isfinite(motion.delay) ? std::clamp(motion.delay, 0.0, 1.5) : 0.0;
  return motion;
}

}  // namespace vx_motion::logo_motion
