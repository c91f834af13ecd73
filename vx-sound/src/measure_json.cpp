#include "vx_sound/measure_json.hpp"

#include <cmath>
#include <expected>
#include <limits>
#include <optional>
#include <string>

const vx_core::record::Kind&
vx_core::record::KindFor<double, vx_jobs::measure::silent_as_null>::get() {
  static const Kind k = converted<double, std::optional<double>>(
      [](const double& d) { return std::isfinite(d) ? std::optional<double>(d) : std::nullopt; },
      [](std::optional<double> d) -> std::expected<double, std::string> {
        return d ? *d : -std::numeric_limits<double>::infinity();
      });
  return k;
}
