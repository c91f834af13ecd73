#pragma once
// The shape of an output video (width to height).

#include <cstdint>
#include <optional>
#include <string_view>

namespace vx_core::aspect {

enum class Aspect : std::uint8_t { Portrait9x16, Portrait4x5, Square, Landscape4x3 };

// "9:16", "4:5", "1:1", "4:3".
std::string_view to_text(Aspect a);
// Any other text is refused.
std::optional<Aspect> from_text(std::string_view text);

}  // namespace vx_core::aspect
