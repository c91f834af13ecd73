#pragma once
// An item's animation: up to four slots, each naming a preset of the
// catalogue and the settings the user changed on it. The middle is spelt
// "centre" here, unlike the graphic anchors of vx_motion::layout.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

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

// One preset with its tuning; every setting left unset keeps the preset's own.
struct Slot {
  std::string preset;
  // Seconds as [numerator, denominator].
  std::optional<std::array<std::int64_t, 2>> dur;
  std::optional<Dir> dir;
  std::optional<Strength> strength;
  std::optional<EaseChoice> easing;
  std::optional<Axis> axis;
  std::optional<Spin> spin;
  std::optional<Pivot> pivot;
  std::optional<Shape> shape;
  std::optional<Distance> distance;
  std::optional<double> soft;
  std::optional<std::uint32_t> bands;
  std::optional<std::uint32_t> seed;
  friend bool operator==(const Slot&, const Slot&) = default;
};

struct Animation {
  std::optional<Slot> in;
  std::optional<Slot> out;
  std::optional<Slot> loop;
  std::optional<Slot> combo;
  friend bool operator==(const Animation&, const Animation&) = default;
};

// The slot of one kind.
const std::optional<Slot>& slot_of(const Animation& a, Kind kind);
// Sets or clears one slot. A combo slot stands alone: setting it clears the
// other three, and setting any of those clears it.
void set_slot(Animation& a, Kind kind, std::optional<Slot> slot);

// The settings a preset runs with when the slot leaves them unset.
// The length in seconds; a denominator below 2 counts as 1.
std::optional<double> dur_seconds(const Slot& s);
// Edge softness: 0 when unset or negative, at most 0.1.
double soft_or_default(const Slot& s);
// Bands of a banded reveal: 8 when unset, else within 2..40.
std::uint32_t bands_or_default(const Slot& s);
// Seed of a randomised reveal: 1 when unset.
std::uint32_t seed_or_default(const Slot& s);

}  // namespace vx_animate
