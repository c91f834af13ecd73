#pragma once
// The JSON forms of the text animations, written as value trees: an entrance
// leaves out what it does not carry, an exit always carries its motion, a
// motion leaves out its overshoot and per-character delay when unset.

#include "vx_core/record.hpp"
#include "vx_captions/text_anim.hpp"

namespace vx_jobs::text_anim {
const vx_core::record::Kind& describe(vx_core::record::Of<Motion>);
const vx_core::record::Kind& describe(vx_core::record::Of<Pop>);
const vx_core::record::Kind& describe(vx_core::record::Of<In>);
const vx_core::record::Kind& describe(vx_core::record::Of<Out>);
const vx_core::record::Kind& describe(vx_core::record::Of<Defaults>);
const vx_core::record::Kind& describe(vx_core::record::Of<Catalogue>);
}  // namespace vx_jobs::text_anim
