#pragma once
// Where the captions stand at each frame of an export whose whole video
// keys their place ("captions_x", "captions_y", "captions_scale",
// "captions_rotation").

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "vx_jobs/layers.hpp"
#include "vx_jobs/transform.hpp"

namespace vx_jobs::export_ {

// The captions' centre in fractions of the frame, their scale and turn,
// and their opacity, which keys never change.
struct CaptionPlace {
  double x = 0.5;
  double y = 0.5;
  double scale = 1;
  double rotation_deg = 0;
  double opacity = 1;
  friend bool operator==(const CaptionPlace&, const CaptionPlace&) = default;
};

// One place per output frame of [first, end): the frame's time on the plan
// (frame x source rate x fps denominator / fps numerator, in whole samples,
// a numerator below 1 counting as 1) looked up in the captions' tracks; a
// track without a value there leaves the captions' own place (`base`, or
// the middle of the frame at scale 1 when they have none).
std::vector<CaptionPlace> caption_keyframe_places(std::uint64_t first, std::uint64_t end,
                                                  const layers::Tracks& video_keys,
                                                  const std::optional<transform::Place>& base,
                                                  std::array<std::int64_t, 2> fps,
                                                  std::uint32_t source_rate);

}  // namespace vx_jobs::export_
