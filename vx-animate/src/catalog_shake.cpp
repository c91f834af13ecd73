#include "catalog_rows.hpp"

namespace vx_animate::catalog::rows {

Track shake(Shake how, const Amount& amplitude) {
  Track t{.prop = Prop::AxisShift, .unit = Unit::U, .keys = {}};
  for (int k = 0; k <= 10; ++k) {
    // Swings are computed from the double nearest each decimal tenth, so
    // 10 x (1 - 0.7) stays 3.0000000000000004 as in every earlier copy.
    const double at = k / 10.0;
    if (k == 0 || k == 10) {
      t.keys.push_back(key(at, 0.0));
      continue;
    }
    const double f = how == Shake::DyingAway ? 1 - at : how == Shake::Growing ? at : 1.0;
    const double sign = k % 2 == 1 ? -1.0 : 1.0;
    std::array<double, 3> v{};
    for (std::size_t s = 0; s < 3; ++s) v[s] = sign * (f * amplitude.at(s));
    t.keys.push_back(key(at, Amount{v[0], v[1], v[2]}));
  }
  return t;
}

}  // namespace vx_animate::catalog::rows
