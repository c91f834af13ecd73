#pragma once
// Numbers from stored files turned into the values the job modules count
// with: seconds and scores to three decimals, and frame counts from seconds.

#include <cmath>
#include <cstdint>
#include <limits>

namespace vx_jobs::detail {

// To the nearest thousandth, halves away from zero.
inline double to_thousandths(double v) {
  return std::round(v * 1000.0) / 1000.0;
}

// Cut toward zero and held within the 64-bit range (NaN gives 0): song
// features come from a file the user can edit, and a value past the range
// must not make the conversion undefined.
inline std::int64_t to_i64(double v) {
  if (std::isnan(v)) return 0;
  constexpr double kTop = 9223372036854775807.0;  // 2^63, the first value past the range
  if (v >= kTop) return std::numeric_limits<std::int64_t>::max();
  if (v <= -kTop) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

}  // namespace vx_jobs::detail
