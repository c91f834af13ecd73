#pragma once
// Steps of the animation module's renders: which states need a cover or a
// zoom, the zoom's time windows, flash warnings and keys baked for editor
// timelines.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vx_animate/animate.hpp"
#include "vx_animate/flash.hpp"
#include "vx_animate/state.hpp"
#include "vx_core/json_value.hpp"

namespace vx_jobs::animate {

// A state at a time in seconds.
using TimedState = std::pair<double, vx_animate::AnimState>;

// The arguments of an ffmpeg pipe: the fixed ones in order, then the
// optional last one.
std::vector<std::string> pipe_args(const std::vector<std::string>& fixed,
                                   const std::optional<std::string>& last);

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

// The entries timed within [start, end); both ends sit a microsecond early so
// that an entry on the end's own frame time falls to the next span.
template <class T>
std::vector<std::pair<double, T>> items_in_span(const std::vector<std::pair<double, T>>& entries,
                                                double start, double end) {
  std::vector<std::pair<double, T>> out;
  for (const auto& e : entries)
    if (start - 1e-6 <= e.first && e.first < end - 1e-6) out.push_back(e);
  return out;
}

// An item's state at a time in samples.
using StateAt = std::function<vx_animate::AnimState(std::int64_t)>;
// The item's state at each frame number in [first, last) of a render at
// fps_num / fps_den frames a second; a frame time past the 64-bit range is
// asked as the largest time.
std::vector<vx_animate::AnimState> frame_states(std::int64_t first, std::int64_t last,
                                                std::uint32_t fps_num, std::uint32_t fps_den,
                                                std::uint32_t sample_rate, const StateAt& state_at);

// For each (kind, name) whose slot is set: the name and the slot as a JSON
// object (null when it cannot be written). Editor timelines cannot carry
// these parts, so the bake reports them.
std::vector<std::pair<std::string, vx_core::json::Value>> unsupported_parts(
    const std::vector<std::pair<vx_animate::Kind, std::string>>& parts,
    const vx_animate::Animation& animation);

// Cuts the list to n entries, or fills it up to n with copies of the entry.
template <class T>
void fill_slots(std::vector<std::optional<T>>& slots, std::size_t n, const T& entry) {
  slots.resize(n, std::optional<T>(entry));
}

// An equal copy that shares nothing with the original.
vx_animate::Animation clone_animation(const vx_animate::Animation& animation);

}  // namespace vx_jobs::animate
