#pragma once
// The shapes a mask cuts out of an item or a main-track clip.

#include <cstdint>

namespace vx_render::masks {

enum class Shape : std::uint8_t { Linear, Mirror, Circle, Rectangle, Heart, Star };

}  // namespace vx_render::masks
