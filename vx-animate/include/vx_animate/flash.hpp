#pragma once
// What the photosensitive-flash check finds in an animated render.

#include <cstdint>
#include <string>

namespace vx_animate::flash {

struct Finding {
  std::string kind;  // "red" for saturated red flashes
  double start = 0;  // seconds
  double end = 0;
  std::uint32_t count = 0;  // flashes in one second
  double x = 0;             // place in the frame, fractions 0..1
  double y = 0;
  friend bool operator==(const Finding&, const Finding&) = default;
};

}  // namespace vx_animate::flash
