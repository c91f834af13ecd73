#pragma once
// The names of the transition kinds.

#include "vx_core/record.hpp"
#include "vx_render/transitions.hpp"

namespace vx_render::transitions {
const vx_core::record::Kind& describe(vx_core::record::Of<Kind>);
}  // namespace vx_render::transitions
