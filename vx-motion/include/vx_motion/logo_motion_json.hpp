#pragma once
// The names of the logo-motion choices.

#include "vx_core/record.hpp"
#include "vx_motion/logo_motion.hpp"

namespace vx_motion::logo_motion {
const vx_core::record::Kind& describe(vx_core::record::Of<From>);
const vx_core::record::Kind& describe(vx_core::record::Of<Easing>);
const vx_core::record::Kind& describe(vx_core::record::Of<Entrance>);
}  // namespace vx_motion::logo_motion
