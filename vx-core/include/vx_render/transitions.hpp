#pragma once
// The transitions drawn at a join between two clips. "zoom", "zoom_in" and
// "zoom_out" are three kinds, as are "slide" and "push".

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

}  // namespace vx_render::transitions
