#pragma once
// Cut-out masks moved the way the render moves the main video: seen through
// the zoom of each frame, placed by the main clip's place runs, or drawn by
// its keyframed place. Each derived file lies beside the masks it comes
// from, named by a hash of everything that shapes it, and is made once.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vx_layers/export_places.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/zoom.hpp"

namespace vx_jobs::corner::cutout {

// Centre (shares of the frame), scale and turn in degrees; (0.5, 0.5, 1, 0)
// leaves a frame as it is.
struct Place {
  double x = 0.5;
  double y = 0.5;
  double scale = 1;
  double rotation_deg = 0;
  friend bool operator==(const Place&, const Place&) = default;
};

// A number as the derived masks' keys write it: shortest round trip, plain
// from 0.0001 up to 1e16 (with a digit after the point), else in exponent
// form ("1e16", "2.5e-5").
std::string number_text(double v);

// Draws `source` (width × height pixels of `bytes` bytes each) moved,
// scaled and turned by `place` into `out` of the same size, 0 outside it.
void place_pixels(std::span<const std::uint8_t> source, std::size_t width, std::size_t height,
                  std::size_t bytes, std::span<std::uint8_t> out, const Place& place);

// The masks seen through the zoom of every frame; `rect` (x, y, w, h) is
// the frame the zoom keys refer to.
std::expected<std::filesystem::path, std::string> zoomed_masks(
    const vx_media::sidecar::Sidecar& runner, const std::filesystem::path& masks,
    const vx_render::video::Motion& zoom, const vx_render::video::Region& rect,
    std::pair<std::int64_t, std::int64_t> rate);

// The masks placed by the runs over an output of `seconds`; the masks
// themselves when there are no runs.
std::expected<std::filesystem::path, std::string> placed_masks(
    const vx_media::sidecar::Sidecar& runner, const std::filesystem::path& masks,
    const std::vector<export_::PlaceRun>& runs, double seconds);

// The keyed place at a time in seconds, none outside every keyed span.
using KeyedPlace = std::function<std::optional<Place>(double)>;
// Frames with a keyed place drawn from the unmoved masks, the others taken
// from the moved ones; the moved masks themselves when no frame is keyed.
std::expected<std::filesystem::path, std::string> keyed_masks(
    const vx_media::sidecar::Sidecar& runner, const std::filesystem::path& unmoved,
    const std::filesystem::path& moved, std::pair<std::int64_t, std::int64_t> rate,
    const KeyedPlace& key);

}  // namespace vx_jobs::corner::cutout
