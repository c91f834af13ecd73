#pragma once
// What the user did to an automatic edit, as the corrections log records it.
// Kept apart from the log's records so that the name table and they can grow
// separately.

#include <cstdint>

namespace vx_jobs::corrections {

enum class Action : std::uint8_t { Cut, Restore, Nudge, Reset, Shorten, Trim, Note, Slide };

}  // namespace vx_jobs::corrections
