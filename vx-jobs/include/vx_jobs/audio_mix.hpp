#pragma once
// The audio mix: how strongly the voice clean-up acts.

#include <cstdint>

namespace vx_jobs::audio_mix {

enum class Strength : std::uint8_t { Light, Normal, Strong };

}  // namespace vx_jobs::audio_mix
