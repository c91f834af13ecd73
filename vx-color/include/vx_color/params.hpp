#pragma once
// One colour grade: the user's sliders, the version of the colour arithmetic
// they were made for, and skin protection. Readers keep what they are given;
// the ranges are enforced when a grade is used (`clamped`).

#include <cstdint>
#include <optional>

namespace vx_color {

struct Params {
  // A grade stored before the version existed was made for the first one.
  std::uint32_t color_math_version = 1;
  double temperature = 0;  // -100..100, warmer when positive
  double tint = 0;         // -100..100, towards magenta when positive
  double exposure = 0;     // stops, -5..5
  double contrast = 0;
  double highlights = 0;
  double shadows = 0;
  double whites = 0;
  double blacks = 0;
  double vibrance = 0;
  double saturation = 0;
  double hue = 0;  // degrees, -180..180
  bool protect_skin = true;
  std::optional<double> skin_hue;  // degrees in 0..360 once clamped; none: not measured
  bool auto_applied = false;       // made by the automatic grade, not by hand

  // The eleven adjustments are all exactly 0; the version, skin protection
  // and the automatic mark do not count.
  bool is_identity() const;
  // Every value within its range: not-finite adjustments become 0, a skin
  // hue is wrapped into 0..360 (a not-finite one becomes none).
  Params clamped() const;

  friend bool operator==(const Params&, const Params&) = default;
};

}  // namespace vx_color
