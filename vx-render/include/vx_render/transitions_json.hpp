#pragma once
// The names of the transition kinds; `Transition` skips keys it does not
// know and reads an absent "color" as the default colour.

#include "vx_core/record.hpp"
#include "vx_render/transitions.hpp"

namespace vx_render::transitions {
const vx_core::record::Kind& describe(vx_core::record::Of<Kind>);
const vx_core::record::Kind& describe(vx_core::record::Of<Transition>);
}  // namespace vx_render::transitions
