#pragma once
// Records of the layers document.

#include <array>
#include <optional>

namespace vx_jobs::layers {

// Where a layer item sits on the reference canvas of 1080 by 1920 units:
// its centre, drawn size, rotation and opacity, and for an item that fills
// the frame the focus point it is cropped around (two fractions, horizontal
// then vertical; 0.5 centres it).
struct Transform {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  double rotation_deg = 0;
  double opacity = 1;
  std::optional<std::array<double, 2>> cover;
  friend bool operator==(const Transform&, const Transform&) = default;
};

}  // namespace vx_jobs::layers
