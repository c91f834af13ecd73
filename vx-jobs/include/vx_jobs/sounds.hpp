#pragma once
// Sound effects: the role of a sound and the edge of the word a placed sound
// is tied to.

#include <cstdint>

namespace vx_jobs::sounds {

enum class Role : std::uint8_t { Riser, Swoosh, Ching, Pop };
enum class Anchor : std::uint8_t { Start, End };

}  // namespace vx_jobs::sounds
