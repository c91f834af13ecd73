#pragma once
// The painters of animated pictures: a layer item's picture drawn at its
// place for one frame, moved and revealed by its animation state, and the
// black cover that fades or reveals the main clip. Every frame starts from
// a clear canvas; pixels are RGBA with straight alpha, rows top to bottom.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vx_animate/state.hpp"

namespace vx_motion::animate {

// Where a picture is drawn on the canvas at one frame: its centre and size
// in canvas pixels, its own rotation in degrees (clockwise) and opacity.
struct ItemGeometry {
  double cx = 0;
  double cy = 0;
  double w = 0;
  double h = 0;
  double rotation = 0;
  double opacity = 1;
  friend bool operator==(const ItemGeometry&, const ItemGeometry&) = default;
};

// One decoded frame of a picture.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// The bytes as a picture; none when the size is 2^31 or more, zero, or the
// bytes are fewer than the size needs.
std::optional<Picture> image(std::span<const std::uint8_t> bytes, std::uint32_t width,
                             std::uint32_t height);

// The 32-bit integer hash the reveal shapes draw their randomness from.
std::uint32_t lowbias32(std::uint32_t x);

// Whether the point (x, y) of an item w by h, centred on the origin, lies in
// the area the clip reveals.
bool revealed(const vx_animate::ClipState& clip, double w, double h, double x, double y);

class ItemPainter {
 public:
  // A size that does not fit a signed 32-bit count becomes 1080 by 1920.
  ItemPainter(std::uint32_t width, std::uint32_t height);
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  // The picture drawn at the geometry, moved, scaled, turned, skewed, faded
  // and revealed by the state; width × height × 4 bytes.
  std::vector<std::uint8_t> frame(const Picture& picture, const ItemGeometry& geometry,
                                  const vx_animate::AnimState& state) const;

 private:
  std::uint32_t width_;
  std::uint32_t height_;
};

class MainCover {
 public:
  MainCover(std::uint32_t width, std::uint32_t height);
  // Opaque black outside the revealed area, black at 1 - opacity inside.
  std::vector<std::uint8_t> frame(const vx_animate::AnimState& state) const;

 private:
  std::uint32_t width_;
  std::uint32_t height_;
};

}  // namespace vx_motion::animate
