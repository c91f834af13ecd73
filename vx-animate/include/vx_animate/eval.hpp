#pragma once
// Evaluating an item's animation: where its slots fall on the item's span,
// and its state at one output frame (per text unit when the text is
// animated word by word or letter by letter). Pure arithmetic over a
// catalogue: the same inputs give the same state everywhere, so previews,
// renders and checks agree frame for frame.

#include <array>
#include <cstdint>
#include <optional>

#include "vx_animate/animate.hpp"
#include "vx_animate/preset.hpp"
#include "vx_animate/state.hpp"

namespace vx_animate {

// Timing limits shared by evaluation and the catalogue document the
// interface reads them from.
namespace limits {
inline constexpr std::array<double, 2> kDur{0.1, 3.0};      // seconds of an in or out slot
inline constexpr std::array<double, 2> kPeriod{0.25, 6.0};  // seconds of a loop's period
inline constexpr std::uint32_t kBypassFrames = 6;           // shorter items are not animated
inline constexpr std::uint32_t kFloorFrames = 2;            // least squeezed in or out
inline constexpr std::uint32_t kRampFrames = 3;             // a loop's fade in and out
}  // namespace limits

// An item's resting placement on the canvas.
struct Geom {
  double cx = 0;  // centre, canvas pixels
  double cy = 0;
  double w = 0;
  double h = 0;
  double rotation = 0;  // degrees
  friend bool operator==(const Geom&, const Geom&) = default;
};

// The context of one evaluation.
struct Ctx {
  std::array<std::int64_t, 2> fps{30, 1};  // frames a second as a fraction
  std::array<std::int64_t, 2> len{0, 1};   // the item's length in seconds as a fraction
  std::array<double, 2> canvas{0, 0};      // output width and height
  Geom item;
  bool main = false;  // the item is the main clip
  friend bool operator==(const Ctx&, const Ctx&) = default;
};

// Where the slots fall on the item, in seconds of its own time.
struct Timing {
  bool bypass = false;  // too short to animate
  double in_s = 0;
  double out_s = 0;
  std::optional<std::array<double, 2>> loop_window;
  double period = 0;
  bool loop_skipped = false;  // a loop was asked for but the hold is too short
  double hold_s = 0;
  friend bool operator==(const Timing&, const Timing&) = default;
};

// Seconds per frame and the item's length in seconds.
double seconds_per_frame(const Ctx& ctx);
double length_seconds(const Ctx& ctx);

Timing timing(const Catalog& catalog, const Animation& animation, const Ctx& ctx);

// The state of one unit of `units` at a frame counted from the item's start.
AnimState eval_unit(const Catalog& catalog, const Animation& animation, const Ctx& ctx,
                    std::int64_t frame, std::uint32_t unit, std::uint32_t units);
AnimState eval(const Catalog& catalog, const Animation& animation, const Ctx& ctx,
               std::int64_t frame);

// The 32-bit integer hash behind every procedural randomness of animations
// and reveals, so that every renderer draws the same noise.
std::uint32_t lowbias32(std::uint32_t n);

// The easing a slot's choice puts in place of its preset's keys; none for
// "default".
std::optional<Ease> ease_override(EaseChoice choice, bool exit);

}  // namespace vx_animate
