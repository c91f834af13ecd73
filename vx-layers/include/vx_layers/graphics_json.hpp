#pragma once
// The JSON form of a graphic's drawing properties: "slots", "accent" and
// "items_at", always all three.

#include "vx_core/record.hpp"
#include "vx_layers/graphics.hpp"

namespace vx_jobs::graphics {
const vx_core::record::Kind& describe(vx_core::record::Of<GraphicProps>);
}
