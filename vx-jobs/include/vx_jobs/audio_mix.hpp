#pragma once
// The audio mix: how hard voice clean-up works.

#include <cstdint>

namespace vx_jobs::audio_mix {

enum class Strength : std::uint8_t { Light, Normal, Strong };

}  // namespace vx_jobs::audio_mix
