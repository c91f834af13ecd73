#pragma once
// The names of the animation choices and the shape of `Slot` and
// `Animation`: open records whose every key may be absent or null ("preset"
// excepted), written with only the settings that are set.

#include "vx_animate/animate.hpp"
#include "vx_core/record.hpp"

namespace vx_animate {
const vx_core::record::Kind& describe(vx_core::record::Of<Strength>);
const vx_core::record::Kind& describe(vx_core::record::Of<Dir>);
const vx_core::record::Kind& describe(vx_core::record::Of<Axis>);
const vx_core::record::Kind& describe(vx_core::record::Of<Spin>);
const vx_core::record::Kind& describe(vx_core::record::Of<Pivot>);
const vx_core::record::Kind& describe(vx_core::record::Of<Kind>);
const vx_core::record::Kind& describe(vx_core::record::Of<Shape>);
const vx_core::record::Kind& describe(vx_core::record::Of<Distance>);
const vx_core::record::Kind& describe(vx_core::record::Of<EaseChoice>);
const vx_core::record::Kind& describe(vx_core::record::Of<Slot>);
const vx_core::record::Kind& describe(vx_core::record::Of<Animation>);
}  // namespace vx_animate
