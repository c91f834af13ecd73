#pragma once
// Motion zooms: their strength (the same three names as the animation
// strength, but a choice of its own), the kind of a zoom and the easing of a
// hand-set key.

#include <cstdint>

namespace vx_jobs::motion {

enum class Strength : std::uint8_t { Subtle, Normal, Punchy };
enum class Kind : std::uint8_t { Push, Punch, Slow, List, Custom };
enum class Ease : std::uint8_t { Smooth, Linear, Instant };

}  // namespace vx_jobs::motion
