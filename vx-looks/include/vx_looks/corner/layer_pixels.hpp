#pragma once
// The drawn speaker of a corner composition, one frame at a time: the mask
// steadied over its neighbours, faded out below the shoulders, its edge
// softened with the plate's colours cleaned there, the cut-out drawn into a
// transparent frame at its place, turned, and given a drop shadow; and the
// mask cleared of everything not joined to the speaker. Pure functions on
// byte buffers, run on many workers at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vx_looks/corner/layer_place.hpp"

namespace vx_jobs::corner::layer {

// One alpha byte a pixel, row by row.
using Mask = std::vector<std::uint8_t>;
// The masks of frames t − 2 … t + 2; the centre is always present.
using MaskWindow = std::array<std::shared_ptr<const Mask>, 5>;

struct Smoothed {
  Mask mask;
  std::uint32_t rejected = 0;  // neighbours unlike the centre in shape or mass
};

// One cell per step × step pixels, step max(width ÷ 180, 1): 1 where the
// cell's top left pixel is at least 128.
std::vector<std::uint8_t> coarse_grid(std::span<const std::uint8_t> mask, std::size_t width,
                                      std::size_t height);
// Never more opaque than the centre mask.
Smoothed smooth(const MaskWindow& window, std::size_t width, std::size_t height);
// Rows below the line fade out over its band with a smoothstep.
void fade_below_shoulders(Mask& mask, std::size_t width, std::size_t height,
                          const ShoulderLine& line);
// The soft mask; plate pixels (RGB) at the edge take the colour of the
// solid inside near them.
Mask edge(std::span<std::uint8_t> plate, std::span<const std::uint8_t> mask, std::size_t width,
          std::size_t height);
// Clears `out` (RGBA, width × height) and draws the cut-out scaled into the
// placement, clipped to the frame.
void draw_cutout(std::span<const std::uint8_t> plate, std::size_t plate_width,
                 std::size_t plate_height, std::span<const std::uint8_t> soft,
                 const Placement& place, std::span<std::uint8_t> out, std::size_t width,
                 std::size_t height);
// A positive angle turns clockwise on screen about the anchor.
void turn(std::span<std::uint8_t> frame, std::size_t width, std::size_t height, double degrees,
          double anchor_x, double anchor_y);
// A soft black shadow below and to the right, at most a quarter opaque,
// under the pixels that are not fully opaque.
void add_shadow(std::span<std::uint8_t> frame, std::size_t width, std::size_t height);
// A running mean over 2r + 1 cells along rows (or columns); cells outside
// count as zero.
void box_blur(std::span<const float> source, std::span<float> dest, std::size_t grid_width,
              std::size_t grid_height, std::size_t radius, bool along_rows);
// Clears every part of the mask not joined (on a 4 × 4 block grid) to the
// face or to the body standing on the bottom edge.
void keep_her(std::span<std::uint8_t> mask, std::size_t width, std::size_t height,
              const std::optional<Face>& face);

}  // namespace vx_jobs::corner::layer
