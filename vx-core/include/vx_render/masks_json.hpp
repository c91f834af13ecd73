#pragma once
// The names of the mask shapes.

#include "vx_core/record.hpp"
#include "vx_render/masks.hpp"

namespace vx_render::masks {
const vx_core::record::Kind& describe(vx_core::record::Of<Shape>);
}  // namespace vx_render::masks
