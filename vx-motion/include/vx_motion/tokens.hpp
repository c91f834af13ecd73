#pragma once
// The colour token that templates and match-cut clips are drawn with.

#include <cstdint>

namespace vx_motion::tokens {

// Four bytes, red, green, blue and alpha (255 is opaque); written as an
// array of the four numbers.
struct Rgba {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

}  // namespace vx_motion::tokens
