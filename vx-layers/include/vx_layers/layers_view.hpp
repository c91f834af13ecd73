#pragma once
// Parts of what the interface is shown of a layers document: the track
// summary, the transitions that can be drawn on the joins between items,
// and the lists of the main clips and the joins.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_layers/layers_lists.hpp"

namespace vx_jobs::layers {

// The picture tracks, then the sound tracks ("main" is both).
std::vector<std::string> builtin_tracks();
// Adds "layer:{id}" of every user row, in row order.
void push_layer_tracks(std::vector<std::string>& names, std::span<const Layer> layers);
using TrackMap = std::map<std::string, TrackFlags>;
std::vector<std::string> hidden_tracks(const TrackMap& tracks);
std::vector<std::string> muted_tracks(const TrackMap& tracks);
// {"tracks": {name: {"hidden", "muted"}}, "hidden": [...], "muted": [...],
//  "solo": null or {"track", "kind"}} over every built-in track and user row.
vx_core::json::Value track_summary(const Layers& doc);

// Where one item of a user row ends as the next begins, and the most
// transition frames each side can give.
struct Join {
  std::uint64_t row = 0;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::int64_t at = 0;  // the later item's start on the output
  std::uint32_t max_frames_a = 0;
  std::uint32_t max_frames_b = 0;
  friend bool operator==(const Join&, const Join&) = default;
};
struct DrawableTransition {
  std::optional<std::string> color;
  std::uint64_t id = 0;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  vx_render::transitions::Kind kind{};
  std::uint32_t frames_a = 0;  // 0 counts as 1, at most the join's
  std::uint32_t frames_b = 0;
  Join join;
  friend bool operator==(const DrawableTransition&, const DrawableTransition&) = default;
};
// The transitions that sit on a join with room on both sides, in stored
// order.
std::vector<DrawableTransition> drawable_transitions(std::span<const ItemTransition> transitions,
                                                     std::span<const Join> joins);

// One object per keep paired with its output start: its source range,
// output span, level and mute, and keyframes by property.
vx_core::json::Value main_clips_state(const Layers& doc, std::span<const Keep> keeps,
                                      std::span<const std::int64_t> starts);
// One object per join, with the id of the transition on it or null.
vx_core::json::Value joins_state(std::span<const Join> joins,
                                 std::span<const ItemTransition> transitions);

}  // namespace vx_jobs::layers
