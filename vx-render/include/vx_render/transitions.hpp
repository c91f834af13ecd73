#pragma once
// The transitions drawn at a join between two clips. "zoom", "zoom_in" and
// "zoom_out" are three kinds, as are "slide" and "push".

#include <array>
#include <cstdint>

namespace vx_render::transitions {

enum class Kind : std::uint8_t {
  Whip,
  Zoom,
  Flash,
  Glitch,
  Blur,
  Circle,
  Blob,
  Tiles,
  Torn,
  Leak,
  Push,
  Slide,
  ZoomIn,
  ZoomOut,
  Spin,
  Dissolve,
  Dip,
  Split,
  Iris,
  Clock,
  Ink,
  Pixelate,
  Page,
  Wipe,
  Shake
};

// One transition at a join of the edit, as the render draws it: the join's
// index, its look, the frames it takes from the pieces before and after the
// join, and the colour of the looks that show one (red, green, blue).
struct Transition {
  std::uint64_t join = 0;
  Kind kind = Kind::Whip;
  std::uint32_t frames_a = 0;
  std::uint32_t frames_b = 0;
  std::array<std::uint8_t, 3> color = kDefaultColor;
  static constexpr std::array<std::uint8_t, 3> kDefaultColor = {30, 63, 140};
  friend bool operator==(const Transition&, const Transition&) = default;
};

}  // namespace vx_render::transitions
