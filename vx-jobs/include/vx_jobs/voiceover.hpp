#pragma once
// Voice-over recording: how readily speech starts and ends a take.

#include <cstdint>

namespace vx_jobs::voiceover {

enum class Sensitivity : std::uint8_t { Low, Normal, High };

}  // namespace vx_jobs::voiceover
