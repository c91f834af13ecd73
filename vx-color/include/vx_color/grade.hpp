#pragma once
// The exact colour arithmetic of a grade: a display colour in, its graded
// display colour out. Renders, previews and animated layers never evaluate it
// per pixel; they apply a lookup table baked from it, so every surface shows
// the same result.

#include <array>
#include <optional>

#include "vx_color/params.hpp"

namespace vx_color {

using Rgb = std::array<double, 3>;
// Row-major.
using Matrix3 = std::array<double, 9>;

Rgb mul(const Matrix3& m, const Rgb& c);

// The matrix on linear sRGB that moves the light's white, found on the
// daylight locus at `temperature` and across it by `tint`, to D65.
Matrix3 white_balance(double temperature, double tint);

// OKLab of a linear sRGB colour (no clamping) and back.
Rgb linear_to_oklab(const Rgb& c);
Rgb oklab_to_linear(const Rgb& lab);

// A grade ready to evaluate, built once from the clamped sliders.
struct Grade {
  Params params;
  std::optional<Matrix3> wb;
  std::optional<double> contrast_power;
  double gain = 1;

  explicit Grade(const Params& p);
  // Display-encoded colour in 0..1 (outside values are clamped first).
  Rgb eval(const Rgb& c) const;
};

}  // namespace vx_color
