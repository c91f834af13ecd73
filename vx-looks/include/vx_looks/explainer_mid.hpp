#pragma once
// What an exported explainer hands the render: the captions shown in the
// middle of the picture while the slides play, and the shrink curve of the
// talking head as an expression of the filter graph's time t.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "vx_captions/captions.hpp"

namespace vx_jobs::explainer {

// A script of the lines, each centred on (x, y) in white and growing from
// 88 % to full size over its first 90 ms; the header alone without lines.
std::string mid_ass_in(std::span<const captions::Caption> lines, std::uint32_t rate,
                       std::string_view font, std::uint32_t width, std::uint32_t height,
                       double font_size, double x, double y);

// The curve through its points, times ascending: its first value before the
// first point, straight between points, its last value after the last. Two
// points at one time step straight to the later value. Needs one point.
std::string p_expr(std::span<const std::array<double, 2>> points);

}  // namespace vx_jobs::explainer
