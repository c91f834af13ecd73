#pragma once
// The logo library: how a logo is drawn on and in which colours.

#include <cstdint>

namespace vx_jobs::logos {

enum class Animation : std::uint8_t { Written, Outline, Wipe };
enum class Colour : std::uint8_t { Full, White };

}  // namespace vx_jobs::logos
