#pragma once
// Where a graphic sits on the frame. These names write "center", unlike the
// animation choices' "centre".

#include <cstdint>

namespace vx_motion::layout {

enum class Anchor : std::uint8_t {
  TopLeft,
  TopCenter,
  TopRight,
  MidLeft,
  MidRight,
  LowerLeft,
  Center,
  LowerCenter,
  LowerRight
};

}  // namespace vx_motion::layout
