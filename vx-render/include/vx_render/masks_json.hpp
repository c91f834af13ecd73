#pragma once
// The names of the mask shapes; `Mask` refuses keys it does not know and
// reads every number but "shape" as its default when absent.

#include "vx_core/record.hpp"
#include "vx_render/masks.hpp"

namespace vx_render::masks {
const vx_core::record::Kind& describe(vx_core::record::Of<Shape>);
const vx_core::record::Kind& describe(vx_core::record::Of<Mask>);
}  // namespace vx_render::masks
