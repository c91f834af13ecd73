#pragma once
// Where the speaker layer of a corner composition stands in the output frame:
// its rectangle for a transform and a side, the user's saved place applied
// over it, the frames where the picture cuts between shots, the side the
// speaker leans to, the per-frame zoom and offset that keep the face steady
// within a shot, and the line below the shoulders where the cut-out fades.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vx_looks/corner/layer.hpp"
#include "vx_jobs/transform.hpp"

namespace vx_jobs::corner::layer {

enum class Side : std::uint8_t { left, right, centre };

struct SideShares {
  double left = 0;
  Side side = Side::left;
  double right = 0;
  friend bool operator==(const SideShares&, const SideShares&) = default;
};

// Fractions of the frame height.
struct ShoulderLine {
  double y = 0;
  double fade = 0;
  friend bool operator==(const ShoulderLine&, const ShoulderLine&) = default;
};

// Output pixels; the corner may lie outside the frame.
struct Placement {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::uint64_t w = 0;
  std::uint64_t h = 0;
  friend bool operator==(const Placement&, const Placement&) = default;
};

struct OwnedPlacement : Placement {
  double angle = 0;  // degrees, about the anchor
  double anchor_x = 0;
  double anchor_y = 0;
  friend bool operator==(const OwnedPlacement&, const OwnedPlacement&) = default;
};

// Where a shot has no face at all.
inline constexpr Face kDefaultFace{0.35f, 0.25f, 0.3f, 0.2f};

using Faces = std::span<const std::optional<Face>>;

Placement placement_in(const Xf& xf, Side side, std::uint64_t width, std::uint64_t height);
// Centre x, centre y, width, height and rotation (0) of the default layer.
std::array<double, 5> speaker_box(Side side, std::uint64_t width, std::uint64_t height);
// The saved place moves the default box's centre to its anchor and gives it
// its size; the shot lock's movement carries over at the same scale.
OwnedPlacement placement_owned(const Xf& xf, Side side, std::uint64_t width, std::uint64_t height,
                               const std::optional<transform::Place>& place);

// Starts with 0 and ends with the face count.
std::vector<std::uint64_t> visual_cuts(Faces faces, std::span<const std::uint64_t> seams);
// Masks of width × height bytes; only the top 85 % of each is looked at.
SideShares side(std::span<const std::vector<std::uint8_t>> masks, std::uint64_t width,
                std::uint64_t height);
// One transform per face entry; `bounds` ascending, within the face count.
std::vector<Xf> lock(Faces faces, std::span<const std::uint64_t> bounds, Side side);
std::vector<std::optional<ShoulderLine>> shoulder_lines(Faces faces,
                                                        std::span<const std::uint64_t> bounds);

}  // namespace vx_jobs::corner::layer
