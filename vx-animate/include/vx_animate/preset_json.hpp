#pragma once
// The JSON forms of the preset records: a strength-dependent number as one
// number or three, easings and specials as objects tagged by "type", and a
// preset written with only the members that differ from a row's defaults.

#include "vx_animate/preset.hpp"
#include "vx_core/record.hpp"

namespace vx_animate {
const vx_core::record::Kind& describe(vx_core::record::Of<Param>);
const vx_core::record::Kind& describe(vx_core::record::Of<Unit>);
const vx_core::record::Kind& describe(vx_core::record::Of<Prop>);
const vx_core::record::Kind& describe(vx_core::record::Of<PerStrength>);
// The number-or-three choice, found by argument lookup through PerStrength.
const vx_core::record::Kind& describe(vx_core::record::Of<std::variant<double, PerStrength>>);
const vx_core::record::Kind& describe(vx_core::record::Of<Amount>);
const vx_core::record::Kind& describe(vx_core::record::Of<Ease>);
const vx_core::record::Kind& describe(vx_core::record::Of<Key>);
const vx_core::record::Kind& describe(vx_core::record::Of<Track>);
const vx_core::record::Kind& describe(vx_core::record::Of<Preset>);
}  // namespace vx_animate

// The variants' descriptions live beside their alternatives, where argument
// lookup finds them.
namespace vx_animate::ease {
const vx_core::record::Kind& describe(vx_core::record::Of<Bezier>);
const vx_core::record::Kind& describe(vx_core::record::Of<OutBack>);
const vx_core::record::Kind& describe(vx_core::record::Of<InBack>);
const vx_core::record::Kind& describe(vx_core::record::Of<Spring>);
const vx_core::record::Kind& describe(vx_core::record::Of<SpringRev>);
const vx_core::record::Kind& describe(vx_core::record::Of<Curve>);
}  // namespace vx_animate::ease

namespace vx_animate::special {
const vx_core::record::Kind& describe(vx_core::record::Of<Sine>);
const vx_core::record::Kind& describe(vx_core::record::Of<Wiggle>);
const vx_core::record::Kind& describe(vx_core::record::Of<Flicker>);
const vx_core::record::Kind& describe(vx_core::record::Of<Glitch>);
const vx_core::record::Kind& describe(vx_core::record::Of<Pendulum>);
const vx_core::record::Kind& describe(vx_core::record::Of<Special>);
}  // namespace vx_animate::special
