#pragma once
// Seconds and scores kept to three decimals.

#include <cmath>

namespace vx_jobs::detail {

// To the nearest thousandth, halves away from zero.
inline double to_thousandths(double v) {
  return std::round(v * 1000.0) / 1000.0;
}

}  // namespace vx_jobs::detail
