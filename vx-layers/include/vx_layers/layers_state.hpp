#pragma once
// What the interface is shown of a layers document over the job's plan
// ("layers://state"), and the sounds of layer videos an export mixes in.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_layers/layers_time.hpp"
#include "vx_layers/layers_view.hpp"

namespace vx_jobs::layers {

// Each item as stored, with its output "start" and "end", the "merged" clip
// it belongs to, and for a merged clip's own item its "name" and span.
vx_core::json::Value items_state(const Layers& doc, const EditPlan& plan,
                                 std::span<const Item> items);
// Each row with its flags and items.
vx_core::json::Value rows_state(const Layers& doc, const EditPlan& plan,
                                std::span<const Layer> rows);
// Each merged clip with its span (nulls without one) and whether it is open.
vx_core::json::Value merged_state(const Layers& doc, const EditPlan& plan);
// Each stored transition, with the frames, row and window it is drawn with
// when it can be drawn.
vx_core::json::Value transitions_state(const EditPlan& plan,
                                       std::span<const ItemTransition> transitions,
                                       std::span<const DrawableTransition> drawn);
// The transitions that sit on a join of the document with room on both sides.
std::vector<DrawableTransition> transitions_drawn(const Layers& doc, const EditPlan& plan);
// The whole value the interface receives.
vx_core::json::Value state(const Layers& doc, const EditPlan& plan, Features features);

// The sound of one layer video in an export's mix.
struct LayerSound {
  std::filesystem::path path;
  std::optional<vx_animate::keyframes::Track> volume;  // its "volume" keys
  double src_in_s = 0;
  std::int64_t start = 0;  // on the output
  std::int64_t len = 0;
  double volume_db = 0;
  friend bool operator==(const LayerSound&, const LayerSound&) = default;
};
// The videos with sound on the shown, unmuted user rows, each cut at the
// output's end; those left with nothing to play are left out.
std::vector<LayerSound> export_sounds(std::span<const Layer> rows, const EditPlan& plan,
                                      std::int64_t output_len);
std::vector<LayerSound> sounds_for_export(const Layers& doc, const EditPlan& plan,
                                          Features features);

}  // namespace vx_jobs::layers
