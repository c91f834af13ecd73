#pragma once
// Motion zooms: the strength that scales every automatic zoom.

#include <cstdint>

namespace vx_jobs::motion {

enum class Strength : std::uint8_t { Subtle, Normal, Punchy };

}  // namespace vx_jobs::motion
