#pragma once
// What the catalogue module gives besides its presets: the exits made by
// playing an entrance backward, the sections that are not presets, and the
// one document the interface takes its whole copy of the catalogue from.

#include <span>
#include <string>
#include <string_view>

#include "vx_animate/preset.hpp"
#include "vx_core/json_value.hpp"

namespace vx_animate::catalog {

// An exit made from an entrance.
struct MirrorEntry {
  std::string_view in_id;
  std::string_view out_id;
  std::string_view out_name;
};

// The mirrored exits, in the order they follow the hand-made ones.
std::span<const MirrorEntry> mirror_list();

// The Out preset that plays `in` backward; `in` is left as it was.
Preset mirror(const Preset& in, std::string out_id, std::string out_name);

// Animation sources that are not presets (caption looks, a logo's own
// drawing, templates), as the interface lists them.
vx_core::json::Value sections();

// The whole catalogue for the interface: presets, sections, strengths,
// easing choices, timing limits and counts. Built from a fresh preset list.
vx_core::json::Value json();

}  // namespace vx_animate::catalog
