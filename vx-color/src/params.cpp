#include "vx_color/params.hpp"

#include <algorithm>
#include <cmath>

namespace vx_color {

namespace {
double params_within(double v, double limit) {
  return std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.0;
}
}  // namespace

bool Params::is_identity() const {
  return temperature == 0 && tint == 0 && exposure == 0 && contrast == 0 && highlights == 0 &&
         shadows == 0 && whites == 0 && blacks == 0 && vibrance == 0 && saturation == 0 && hue == 0;
}

Params Params::clamped() const {
  Params p = *this;
  for (double* slider : {&p.temperature, &p.tint, &p.contrast, &p.highlights, &p.shadows, &p.whites,
                         &p.blacks, &p.vibrance, &p.saturation})
    *slider = params_within(*slider, 100);
  p.exposure = params_within(exposure, 5);
  p.hue = params_within(hue, 180);
  if (skin_hue && std::isfinite(*skin_hue)) {
    double h = std::fmod(*skin_hue, 360.0);
    if (h < 0) h += 360.0;
    // -1e-20 wraps to 360 in floating point; the range excludes 360.
    p.skin_hue = h >= 360.0 ? 0.0 : h;
  } else {
    p.skin_hue.reset();
  }
  return p;
}

}  // namespace vx_color
