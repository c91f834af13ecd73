#pragma once
// The layers document: the kind of a layer and of an item on it, where an
// item sits on the canvas, and how an edit names one of its keyframes.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace vx_jobs::layers {

enum class Kind : std::uint8_t { User, Captions, Explainer, GreenScreen };
enum class ItemKind : std::uint8_t { Video, Image, Text, Sticker, Graphic, Compound };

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

  // The transform as the document stores it: position held near the canvas,
  // opacity to 0..1; "not a place on the canvas" for a number that is not
  // finite or a size that is not positive.
  std::expected<Transform, std::string> checked() const;
  // Covers the whole canvas with a picture of the given size, cropped around
  // the focus point (each fraction held to 0..1).
  static Transform full_frame(double width, double height, double fx, double fy);

  friend bool operator==(const Transform&, const Transform&) = default;
};

// One key of an owner's keyframes: the property under which the owner holds
// the track, and the key's time on that track.
struct KeyRef {
  std::string prop;
  std::int64_t at = 0;
  friend bool operator==(const KeyRef&, const KeyRef&) = default;
};

}  // namespace vx_jobs::layers
