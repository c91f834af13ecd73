#pragma once
// What the transform view marks on an element placed over the video: it
// leaves the frame, covers the speaker's face, or covers the captions. Pure
// geometry on the output frame, in pixels.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vx_jobs::transform {

// An element on the output frame: its centre, its size and its turn.
struct FramePlace {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  double rotation_deg = 0;
};

// A rectangle by its edges.
struct Edges {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

enum class Warning { off_frame, face, captions };
// "off_frame", "face" or "captions", as the interface shows them.
std::string_view warning_name(Warning w);

// The bounding box of the turned element.
Edges bounds(const FramePlace& place);
// At most one of each, in the order off_frame, face, captions. Half a pixel
// beyond an edge is still inside; boxes that only touch do not overlap.
std::vector<Warning> warnings(const FramePlace& place, std::span<const Edges> faces,
                              std::optional<Edges> captions, double width, double height);

}  // namespace vx_jobs::transform
