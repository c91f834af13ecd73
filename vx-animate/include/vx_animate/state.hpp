#pragma once
// The evaluated state of an animated item at one moment. It is never stored:
// its value tree only enters the cache key of a render.

#include <array>
#include <cstdint>
#include <optional>

#include "vx_animate/animate.hpp"

namespace vx_animate {

// The shape of a clipping reveal; "rest" clips nothing.
enum class ClipShape : std::uint8_t {
  Inset,
  Iris,
  Split,
  Blinds,
  Strips,
  Checker,
  RandomBars,
  Dissolve,
  Rest
};

struct ClipState {
  ClipShape shape = ClipShape::Rest;
  double open = 1;  // 1: fully open
  Dir dir = Dir::Centre;
  Axis axis = Axis::X;
  Shape iris = Shape::Circle;
  double soft = 0;
  std::uint32_t bands = 8;
  std::uint32_t seed = 1;
  friend bool operator==(const ClipState&, const ClipState&) = default;
};

struct GlitchState {
  double rgb = 0;
  double slice = 0;
  std::uint32_t seed = 0;
  friend bool operator==(const GlitchState&, const GlitchState&) = default;
};

// Defaults to the item at rest: in place, full size, fully shown.
struct AnimState {
  double dx = 0;
  double dy = 0;
  double scale_x = 1;
  double scale_y = 1;
  double rotation = 0;
  double rot_x = 0;
  double rot_y = 0;
  double perspective = 0;
  double skew_x = 0;
  double skew_y = 0;
  double opacity = 1;
  double blur = 0;
  std::array<double, 2> pivot{0.5, 0.5};
  std::optional<ClipState> clip;
  std::optional<GlitchState> glitch;
  std::optional<double> shimmer;
  double hue = 0;
  double reveal = 1;
  std::optional<double> block;

  // True when the state has no visible effect; the pivot and the tilt's
  // camera distance do not count.
  bool is_rest() const;
  friend bool operator==(const AnimState&, const AnimState&) = default;
};

}  // namespace vx_animate
