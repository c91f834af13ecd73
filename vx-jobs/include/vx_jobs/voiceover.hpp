#pragma once
// Voice-over recording: how readily the recorder hears speech.

#include <cstdint>

namespace vx_jobs::voiceover {

enum class Sensitivity : std::uint8_t { Low, Normal, High };

}  // namespace vx_jobs::voiceover
