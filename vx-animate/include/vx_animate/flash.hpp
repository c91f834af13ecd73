#pragma once
// Finds photosensitive flashes in a finished video, one frame at a time:
// stretches where part of the picture flashes in brightness, or into and out
// of saturated red, more than three times in one second. Each region of the
// picture keeps a few numbers, so a video of any length is one pass.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx_animate::flash {

// One stretch of too many flashes in one region.
struct Warning {
  std::string kind;  // "general" or "red"
  double start = 0;  // the stretch's first flash, seconds
  double end = 0;
  std::uint64_t count = 0;  // the most flashes found within one second
  double x = 0;             // the region's left and top edges, fractions 0..1
  double y = 0;
  friend bool operator==(const Warning&, const Warning&) = default;
};

// The running state of one region.
struct Track {
  std::optional<double> prev;  // the luminance transitions are measured from
  std::vector<double> flashes;
  std::vector<double> red_changes;
  bool pending = false;  // one transition waits for the opposite one
  std::optional<bool> red;
  int last_dir = 0;  // -1 falling, +1 rising, 0 none yet
  friend bool operator==(const Track&, const Track&) = default;
};

struct Region {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  Track track;
};

class Analyser {
 public:
  // The 3 × 3 grid of thirds, then four regions straddling its middle so
  // that a flashing area in the centre is not split between cells.
  Analyser();

  // One frame, rows from the top, each pixel `bytes_per_pixel` bytes whose
  // first three are red, green and blue. Frames come in increasing time.
  void frame(std::string_view pixels, std::uint64_t width, std::uint64_t height,
             std::uint64_t bytes_per_pixel, double time);

  // The stretches found so far, ordered by their start.
  std::vector<Warning> warnings() const;

  const std::array<Region, 13>& regions() const { return regions_; }

 private:
  std::array<Region, 13> regions_;
};

}  // namespace vx_animate::flash
