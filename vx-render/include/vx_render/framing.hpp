#pragma once
// The explainer framing, which turns the talking-head video into its place
// beside the slides, and the grayscale shapes that mask picture cards.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "vx_render/filters.hpp"

namespace vx_render::video {

struct ExplainerPlace {
  std::string progress;    // expression of t: 0 full frame, 1 in place
  std::string background;  // RRGGBB
  std::optional<std::filesystem::path> mid_ass;
  std::filesystem::path fonts;
  double layer_offset = 0;  // seconds added to the slide layer's timestamps
  double scale = 1;
  double centre_x = 0.5;
  double centre_y = 0.5;
  double rotation = 0;  // degrees at full progress
  double border = 0;    // pixels for a 1080-pixel frame
  double rise = 0;      // share of the frame height
};

// Empty without a place; otherwise text that begins "[xin];": the caller
// ends its chain right before it. Input 2 is the slide layer.
std::string explainer_chain(const std::optional<ExplainerPlace>& place, const OutFrame& frame);

// A binary PGM picture of "circle", "arch" or a rounded rectangle (any other
// name) with a one-pixel soft edge.
std::string shape_mask(const std::string& shape, std::uint64_t width, std::uint64_t height,
                       double radius);

}  // namespace vx_render::video
