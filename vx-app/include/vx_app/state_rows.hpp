#pragma once
// The rows of the state answers the interface draws from: the seams of the
// transitions panel, the user's corrections and the long pauses of the
// review, the clip colour list, the timeline tiles, and the kind labels of
// reel and explainer items. Absent values are written as null.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vx_core/json_value.hpp"
#include "vx_layers/color.hpp"
#include "vx_jobs/corrections.hpp"
#include "vx_jobs/transitions.hpp"
#include "vx_pipeline/update_plan.hpp"

namespace vx_app::rows {

// Whether the sound library holds a sound; none when it cannot be read.
using HasSound = std::function<std::optional<bool>(std::string_view id)>;

// One row per join; the join's room capped at 30 frames each side, and the
// first placed transition on it.
vx_core::json::Value seam_rows(std::span<const vx_jobs::transitions::JoinEntry> joins,
                               std::span<const vx_jobs::transitions::Placed> placed,
                               const HasSound& has_sound);
// The corrections of the job's current media that are not undone.
vx_core::json::Value correction_rows(std::span<const vx_jobs::corrections::Correction> log,
                                     std::string_view media_blake3);
vx_core::json::Value pause_rows(std::span<const vx_jobs::edits::LongPause> pauses);
// {"kIn", "kOut", "color"}: the clip's colour parameters or null.
vx_core::json::Value colour_rows(
    std::span<const std::pair<vx_jobs::color::ClipRange, std::optional<vx_core::json::Value>>>
        clips);
// Thumbnail tiles {"tier", "interval_ms", "tile"} and peak tiles {"tier",
// "bin_s", "tile"}; each tile is (tier, the tier's scale, index).
struct Tile {
  std::uint32_t tier = 0;
  std::uint32_t scale = 1;
  std::uint64_t index = 0;
};
vx_core::json::Value thumb_rows(std::span<const Tile> tiles, std::uint64_t base_interval_ms);
vx_core::json::Value peak_rows(std::span<const Tile> tiles, double base_bin_s);
// "reel_chip" or "reel_scene"; "explainer_card" or "explainer_slide".
std::string_view reel_label(std::string_view id);
std::string_view explainer_label(std::string_view id);

}  // namespace vx_app::rows
