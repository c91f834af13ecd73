#pragma once
// Colour grades by clip: the clip of the main track that a grade is given to,
// named by the source bounds of its keep.

#include <cstdint>

namespace vx_jobs::color {

// Both ends in the units of the edit plan's keeps; the reader does not order
// them, users take the smaller as the start.
struct ClipRange {
  std::int64_t k_in = 0;   // "kIn": the keep's a_in
  std::int64_t k_out = 0;  // "kOut": the keep's a_out
  friend bool operator==(const ClipRange&, const ClipRange&) = default;
};

}  // namespace vx_jobs::color
