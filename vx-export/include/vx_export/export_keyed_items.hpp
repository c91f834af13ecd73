#pragma once
// Layer items whose keyframes move, scale, turn or fade them, drawn frame by
// frame for the rendered videos.

#include <expected>
#include <optional>
#include <string>

#include "vx_export/export_layers.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_render/layers.hpp"

namespace vx_jobs::export_ {

// `placed` (the item at its unkeyed place, with its picture) redrawn at its
// keyed place on every output frame, as a full-frame layer.
std::expected<std::optional<vx_render::layers::Item>, std::string> keyed_item(
    const layers::Item& item, const vx_render::layers::Item& placed, const LayerFrame& frame);

}  // namespace vx_jobs::export_
