#pragma once
// The names of the graphic anchors.

#include "vx_core/record.hpp"
#include "vx_motion/layout.hpp"

namespace vx_motion::layout {
const vx_core::record::Kind& describe(vx_core::record::Of<Anchor>);
}  // namespace vx_motion::layout
