#pragma once
// Placing a picture on a canvas (centre, scale, rotation) as scale, rotate,
// pad and crop filters; the main video's timed placements; a layer group's
// zoom commands and the windows they act in; and the wrap that lays drawn
// transitions over a running chain.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vx_render/zoom.hpp"

namespace vx_render::video {

struct Placement {
  double x = 0.5;  // centre, shares of the canvas
  double y = 0.5;
  double scale = 1;     // of the canvas size
  double rotation = 0;  // degrees, any value
};

// Every number in the text is even; a picture sticking out on the left or
// top is cut by moving the crop window.
std::string place_chain(const Placement& place, std::uint32_t width, std::uint32_t height,
                        const std::string& fill);

// The sendcmd commands of a layer group's zoom keys and the windows in which
// the zoom acts.
std::pair<std::string, std::vector<std::pair<double, double>>> layer_zoom_commands(
    const std::vector<ZoomKey>& keys, const Region& region, const std::string& name);

struct MainPlace {
  double start = 0;  // seconds of the output
  double end = 0;
  Placement place;
};

// The main video placed for each window; empty without places. The text
// continues the caller's chain and names no final label.
std::string main_place_chain_on(const std::vector<MainPlace>& places, std::uint32_t width,
                                std::uint32_t height, const std::string& fill, double duration);

// The render's main-placement piece: on black, or nothing.
std::string main_place_piece(const std::optional<std::vector<MainPlace>>& places,
                             std::uint32_t width, std::uint32_t height, double duration);

// Lays the drawn transitions over a chain. `overlay` gives the filter text
// that lays the transitions file (as filter text) over `in` into `out`. The
// result ends with ";[tr_out]", ready for the next filter.
using TransitionOverlay = std::function<std::string(const std::string& file, const std::string& in,
                                                    const std::string& out)>;
std::string with_transitions(const std::string& chain, const std::filesystem::path& file,
                             const TransitionOverlay& overlay);

}  // namespace vx_render::video
