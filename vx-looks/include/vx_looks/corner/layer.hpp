#pragma once
// The speaker layer of the Corner composition: the face found in a frame of
// the cut-out, and the layer's transform for one frame.

#include <atomic>

namespace vx_jobs::corner::layer {

// On: only the speaker's head and shoulders are cut out; off: the whole
// speaker. One process-wide switch, set from the feature toggles when the
// core starts and whenever they change.
inline std::atomic<bool> HEAD_AND_SHOULDERS{true};

// Fractions of the frame's width and height, from its top left corner.
struct Face {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
  friend bool operator==(const Face&, const Face&) = default;
};

inline constexpr double kBaseScale = 0.6;

// Offsets are pixels of the 1080 × 1920 portrait frame.
struct Xf {
  double s = 1.0;  // multiplies `base`
  double tx = 0;
  double ty = 0;
  double base = kBaseScale;
  friend bool operator==(const Xf&, const Xf&) = default;
};

}  // namespace vx_jobs::corner::layer
