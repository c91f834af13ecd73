#pragma once
// The pace of the automatic edit that the settings hold. Kept apart from the
// settings records so that the name table and they can grow separately.

#include <cstdint>

namespace vx_app::settings {

// "my_style", the name the third preset once had, still reads as natural and
// is never written.
enum class PacingPreset : std::uint8_t { Tight, Punchy, Natural, Relaxed, Custom };

}  // namespace vx_app::settings
