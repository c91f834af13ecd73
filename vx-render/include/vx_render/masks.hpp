#pragma once
// The shape through which a layer item or a stretch of the main clip is seen,
// and the check that makes a stored mask safe to draw.

#include <cstdint>
#include <expected>
#include <string>

namespace vx_render::masks {

enum class Shape : std::uint8_t { Linear, Mirror, Circle, Rectangle, Heart, Star };

// Positions and sizes are fractions of the frame; "feather" and "corner" are
// fractions of half the frame's and the shape's shorter side. Readers keep
// whatever numbers they are given: ranges are enforced by `check`.
struct Mask {
  Shape shape = Shape::Circle;
  double x = 0.5;
  double y = 0.5;
  double w = 0.6;
  double h = 0.6;
  double rotation_deg = 0;
  double feather = 0;
  double corner = 0;
  bool invert = false;
  friend bool operator==(const Mask&, const Mask&) = default;
};

// The mask as it is drawn: refused with "the mask's {key} isn't a number"
// for the first number that is not finite, otherwise brought into range
// (position -1 to 2, size 0.01 to 4, rotation 0 up to 360, feather and
// corner 0 to 1).
std::expected<Mask, std::string> check(const Mask& mask);

}  // namespace vx_render::masks
