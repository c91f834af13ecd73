#pragma once
// The photosensitivity check of finished videos: whether a job's animations
// can flash at all, and the flashes a rendered file really has.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "vx_media/sidecar.hpp"

namespace vx_animate {
struct Animation;
struct Catalog;
}  // namespace vx_animate
namespace vx_jobs::analyze {
struct Analysis;
}
namespace vx_jobs::layers {
struct Layers;
}

namespace vx_jobs::animate {

struct MainEdits;

// Whether any main-clip animation or any layer item's animation has a slot
// whose preset flashes or moves fast. A preset the catalogue does not hold
// counts as neither.
bool may_flash(const MainEdits& main, const layers::Layers& doc,
               const vx_animate::Catalog& catalog);
// The same, from the job's saved documents, with the built-in catalogue.
bool may_flash(const analyze::Analysis& job, const vx_animate::Catalog& catalog);
bool may_flash(const analyze::Analysis& job);

// Whether a slot's preset animates text itself, so the application draws
// that item rather than handing it to another editor.
bool drawn_by_app(const vx_animate::Animation& animation, const vx_animate::Catalog& catalog);
bool drawn_by_app(const vx_animate::Animation& animation);

// The size a video is analysed at: 96 pixels wide and an even height that
// keeps its aspect ratio.
struct FlashSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const FlashSize&, const FlashSize&) = default;
};
FlashSize flash_size(std::uint32_t width, std::uint32_t height);

// Decodes the video at the analysed size and runs every frame through the
// flash analyser, frame i at i × fps_den / fps_num seconds. A video that
// stops decoding early gives what its frames showed; only an ffmpeg that
// cannot run (or is cancelled or timed out) is an error.
std::expected<std::vector<std::string>, std::string> flash_check(
    const vx_media::sidecar::Sidecar& runner, const std::filesystem::path& video,
    std::uint32_t width, std::uint32_t height, std::int64_t fps_num, std::int64_t fps_den,
    const vx_media::sidecar::CancelToken* cancel = nullptr);

}  // namespace vx_jobs::animate
