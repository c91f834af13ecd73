#pragma once
// The picture layers one render chunk draws: each chunk renders its frames
// on a clock that starts at the chunk's first frame, so the items it draws
// are copies moved onto that clock.

#include <span>
#include <vector>

#include "vx_render/layers.hpp"

namespace vx_jobs::corner::render {

// The item as the chunk starting at `t0` seconds draws it: its times, and
// the times of its zoom keys, counted from `t0`; an item already showing at
// `t0` starts at 0 and its source is entered that much later, so the chunk
// shows the picture the whole render shows at that moment.
vx_render::layers::Item item_at_chunk(const vx_render::layers::Item& item, double t0);

// The items showing in the chunk [t0, t1), in order, each as the chunk
// draws it.
std::vector<vx_render::layers::Item> items_in_chunk(std::span<const vx_render::layers::Item> items,
                                                    double t0, double t1);

}  // namespace vx_jobs::corner::render
