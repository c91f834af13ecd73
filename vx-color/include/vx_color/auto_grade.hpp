#pragma once
// The automatic grade of a clip from pixels sampled out of its frames: the
// light's colour neutralised, the exposure set from the speaker's skin (or
// the whole picture without a face), whites and blacks stretched to the full
// range. Samples are linear-light RGB.

#include <optional>
#include <span>
#include <vector>

#include "vx_color/grade.hpp"

namespace vx_color {

// Sorted by the IEEE total order, the element at q·(n−1) rounded half away
// from zero; none for an empty list.
std::optional<double> percentile(std::vector<double> values, double q);

// The median OKLCh hue in degrees of the skin-like samples; none with fewer
// than eight.
std::optional<double> skin_hue(std::span<const Rgb> samples);

// `pixels`: every sampled pixel; `face_pixels`: those inside the face found
// in their frame (may be empty).
Params auto_grade(std::span<const Rgb> pixels, std::span<const Rgb> face_pixels, bool protect_skin);

}  // namespace vx_color
