#pragma once
// Where a picture sits on the output frame, and the check every place
// passes before the layers document stores it.

#include <expected>
#include <optional>
#include <string>

namespace vx_jobs::transform {

// Position and box size are fractions of the frame. Which point of the
// element x and y locate is the drawing side's business.
struct Place {
  double x = 0;
  double y = 0;
  double scale = 1.0;
  std::optional<double> w;
  std::optional<double> h;
  double rotation_deg = 0;
  friend bool operator==(const Place&, const Place&) = default;
};

enum class Target : bool { element, main_clip };

// The place as it is stored: refused with "not a place on the frame" when a
// number is not finite or the scale or a box side is not above 0; otherwise
// brought into range (position -1 to 2, scale 0.05 to 5, box 0.01 to 2,
// rotation 0 up to 360). The main clip never has a box.
std::expected<Place, std::string> check(Place place, Target target = Target::element);

// A placed rectangle in output pixels: its centre, its size and its turn in
// degrees.
struct Box {
  double cx = 0;
  double cy = 0;
  double w = 0;
  double h = 0;
  double rotation = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

// Whether the turned box reaches more than half a pixel past any edge of a
// frame of `width` by `height` pixels.
bool off_frame(const Box& box, double width, double height);

}  // namespace vx_jobs::transform
