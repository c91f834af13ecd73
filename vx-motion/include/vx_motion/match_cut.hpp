#pragma once
// The look and the sound of a match-cut clip.

#include <cstdint>

namespace vx_motion::match_cut {

enum class Look : std::uint8_t { Paper, Newspaper, Dark, Mixed };
enum class Sound : std::uint8_t { Shuffle, Tick, Off };

}  // namespace vx_motion::match_cut
