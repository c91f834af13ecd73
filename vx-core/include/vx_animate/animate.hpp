#pragma once
// The choices of an animation slot: how strongly, in which direction, about
// which axis and pivot an item enters, leaves, loops or does both. The middle
// is spelt "centre" here, unlike the graphic anchors of vx_motion::layout.

#include <cstdint>

namespace vx_animate {

enum class Strength : std::uint8_t { Subtle, Normal, Punchy };
enum class Dir : std::uint8_t {
  Left,
  Right,
  Up,
  Down,
  UpLeft,
  UpRight,
  DownLeft,
  DownRight,
  Centre
};
enum class Axis : std::uint8_t { X, Y };
enum class Spin : std::uint8_t { Cw, Ccw };
// No plain left or right: a pivot sits on the item's edge or corner.
enum class Pivot : std::uint8_t { Centre, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };
// The four slots of an item's animation; also the keys of `Animation`.
enum class Kind : std::uint8_t { In, Out, Loop, Combo };
enum class Shape : std::uint8_t { Circle, Box };
enum class Distance : std::uint8_t { Off, Short };
enum class EaseChoice : std::uint8_t { Default, Smooth, Snappy, Gentle, Overshoot, Bouncy, Linear };

}  // namespace vx_animate
