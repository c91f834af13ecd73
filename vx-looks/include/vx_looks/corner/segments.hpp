#pragma once
// The background of the speaker-in-corner layout on the output frame grid:
// the stacked picks turned from track steps into output frames, every gap
// filled with a blank stretch, so the segments cover each frame once.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "vx_looks/corner/render.hpp"

namespace vx_jobs::corner::render {

// The size of a boxed background: form 1 measures `a` (and `b`) in shares
// of the shorter side, form 0 in shares of the frame; without `b` the box
// keeps the frame's shape.
struct BoxSize {
  std::uint8_t form = 0;
  double a = 0;
  std::optional<double> b;
  double c = 0;
  friend bool operator==(const BoxSize&, const BoxSize&) = default;
};

// What a segment that is not blank shows.
struct Content {
  std::optional<std::array<double, 2>> focus;  // shares of the frame; centre without one
  bool still = false;
  std::optional<BoxSize> size;  // none: the picture covers the frame
  double cx = 0.5;
  double cy = 0.5;
  double angle = 0;     // degrees
  double in_point = 0;  // seconds into a video
  double number = 0;    // carried for the CapCut track
  std::filesystem::path path;
  friend bool operator==(const Content&, const Content&) = default;
};

// Output frames start .. end − 1; no content shows black.
struct Segment {
  std::optional<Content> content;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool blank() const { return !content; }
  friend bool operator==(const Segment&, const Segment&) = default;
};

// The stacked picks (times in samples at `rate`) on the grid of `frames`
// output frames at fps_num ÷ fps_den, each time rounded to the nearest frame
// (halves up); a pick that rounds to nothing is left out and every gap
// becomes a blank segment. A rate or denominator of 0 gives one blank
// segment over every frame.
std::vector<Segment> segments(std::span<const StackedSegment> stacked, std::uint32_t rate,
                              std::int64_t fps_num, std::int64_t fps_den, std::uint64_t frames);

}  // namespace vx_jobs::corner::render
