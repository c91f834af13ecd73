#pragma once
// A layer item's place at a moment of its keyframes, and that place moved
// from the reference canvas onto the frame of an export; with them the
// export stamps the keyframes another editor plays.

#include <cstdint>
#include <span>
#include <vector>

#include "vx_jobs/layers.hpp"

namespace vx_jobs::layers {

// The item's transform `at` samples after its start: keyed "x" and "y"
// move its centre, "scale" multiplies its size, "rotation" turns it and
// "opacity" (kept within 0..1) fades it; a property without a value there
// keeps the item's own.
Transform keyed_transform(const Item& item, std::int64_t at);

// A transform made for the 1080 by 1920 reference canvas, moved onto a
// `width` by `height` canvas: a picture covering the frame covers the new
// one around the same focus, anything else keeps its place and shape.
Transform adapt(const Transform& t, double width, double height);

}  // namespace vx_jobs::layers

namespace vx_jobs::export_ {

struct Canvas {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
// A keyframe's time in microseconds from its sample at `sample_rate`
// (raised to 1); 0 when that does not fit 64 bits.
std::int64_t keyframe_time_us(std::int64_t sample, std::uint32_t sample_rate);

// A keyed transform stamped with its time in microseconds.
struct Keyframe {
  std::int64_t us = 0;
  layers::Transform transform;
  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};
// The item's transform at each of `times` (samples at `rate` after its
// start) on `canvas`, each stamped times x 1,000,000 / rate (a rate of 0
// counts as 1; a time too large for the stamp is stamped 0).
std::vector<Keyframe> keyframe_transforms(std::span<const std::int64_t> times,
                                          const layers::Item& item, Canvas canvas,
                                          std::uint32_t rate);

}  // namespace vx_jobs::export_
