#pragma once
// B-roll of the speaker-in-corner layout: where a candidate comes from. Plans
// written when the user's footage was called "folder" still read.

#include <cstdint>

namespace vx_jobs::corner::broll {

enum class Provider : std::uint8_t { Own };

}  // namespace vx_jobs::corner::broll
