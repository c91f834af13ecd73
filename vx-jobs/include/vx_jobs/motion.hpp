#pragma once
// Motion zooms: their strength (the same three names as the animation
// strength, but a choice of its own), the kind of a zoom, the easing of a
// hand-set key, and the zoom punches fixed to one kept stretch of a video
// item's source.

#include <array>
#include <cstdint>
#include <vector>

#include "vx_core/schema/plan.hpp"

namespace vx_jobs::motion {

enum class Strength : std::uint8_t { Subtle, Normal, Punchy };
enum class Kind : std::uint8_t { Push, Punch, Slow, List, Custom };
enum class Ease : std::uint8_t { Smooth, Linear, Instant };

// One keyframe of a zoom.
struct Key {
  std::int64_t at = 0;
  double v = 0;         // the zoom at that position
  bool ease = false;    // the step towards this key is eased
  bool linear = false;  // the step is linear
  friend bool operator==(const Key&, const Key&) = default;
};

// A face box: left, top, width, height as fractions of the frame.
using FaceBox = std::array<double, 4>;

// One zoom over its own span.
struct ClipZoomPart {
  Kind kind = Kind::Push;
  std::uint32_t amount_pct = 0;  // no upper limit when read
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::vector<Key> keys;
  std::vector<FaceBox> faces;  // the faces that frame the zoom
  friend bool operator==(const ClipZoomPart&, const ClipZoomPart&) = default;
};

// The zooms of one kept stretch: a video item's "zoom".
struct ClipZoom {
  vx_core::schema::plan::Keep keep;
  std::int64_t from = 0;  // a start position, in the units of the zooms' spans
  std::vector<ClipZoomPart> zooms;
  friend bool operator==(const ClipZoom&, const ClipZoom&) = default;
};

}  // namespace vx_jobs::motion
