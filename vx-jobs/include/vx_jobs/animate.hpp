#pragma once
// Steps of the animation module's renders: which states need a cover or a
// zoom, the zoom's time windows, flash warnings and keys baked for editor
// timelines.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vx_animate/flash.hpp"
#include "vx_animate/state.hpp"

namespace vx_jobs::animate {

// A state at a time in seconds.
using TimedState = std::pair<double, vx_animate::AnimState>;

// States that leave part of the frame showing through.
std::vector<TimedState> uncovered_states(const std::vector<TimedState>& states);
// States that move or scale the picture.
std::vector<TimedState> moving_states(const std::vector<TimedState>& states);
// One ffmpeg time-window expression per (start, end) span in seconds.
std::vector<std::string> zoom_windows(const std::vector<std::pair<double, double>>& spans);
// One warning per flash finding.
std::vector<std::string> flash_messages(const std::vector<vx_animate::flash::Finding>& findings);

// A zoom key of the main clip.
struct ZoomKey {
  std::int64_t frame = 0;
  double zoom = 1;
  double ox = 0;
  double oy = 0;
};
// One frame's placement as an editor timeline carries it.
struct BakedKey {
  std::int64_t frame = 0;
  double scale = 1;
  double x = 0;
  double y = 0;
  double rotation = 0;
  double opacity = 1;
  friend bool operator==(const BakedKey&, const BakedKey&) = default;
};
// One key per frame number in [first, last).
std::vector<BakedKey> baked_keys(std::int64_t first, std::int64_t last, double start, double fps,
                                 const std::vector<TimedState>& states,
                                 const std::vector<ZoomKey>& zooms, double width, double height);

}  // namespace vx_jobs::animate
