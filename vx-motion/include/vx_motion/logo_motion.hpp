#pragma once
// How a logo comes on screen: its entrance, the side it comes from and its
// easing.

#include <cstdint>

namespace vx_motion::logo_motion {

enum class From : std::uint8_t { Left, Right, Top, Bottom };
enum class Easing : std::uint8_t { Smooth, Snappy, Bounce, Linear };
enum class Entrance : std::uint8_t { Wipe, Write, Outline, Slide, Pop, Fade, Zoom, Rise };

}  // namespace vx_motion::logo_motion
