#pragma once
// The logo motion record and the names of its choices.

#include "vx_core/record.hpp"
#include "vx_motion/logo_motion.hpp"

namespace vx_motion::logo_motion {
const vx_core::record::Kind& describe(vx_core::record::Of<From>);
const vx_core::record::Kind& describe(vx_core::record::Of<Easing>);
const vx_core::record::Kind& describe(vx_core::record::Of<Entrance>);
const vx_core::record::Kind& describe(vx_core::record::Of<LogoMotion>);
}  // namespace vx_motion::logo_motion
