#pragma once
// The match-cut settings record and the names of its choices.

#include "vx_core/record.hpp"
#include "vx_motion/match_cut.hpp"

namespace vx_motion::match_cut {
const vx_core::record::Kind& describe(vx_core::record::Of<Look>);
const vx_core::record::Kind& describe(vx_core::record::Of<Sound>);
const vx_core::record::Kind& describe(vx_core::record::Of<Options>);
}  // namespace vx_motion::match_cut
