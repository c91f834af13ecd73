#pragma once
// The names of the match-cut choices.

#include "vx_core/record.hpp"
#include "vx_motion/match_cut.hpp"

namespace vx_motion::match_cut {
const vx_core::record::Kind& describe(vx_core::record::Of<Look>);
const vx_core::record::Kind& describe(vx_core::record::Of<Sound>);
}  // namespace vx_motion::match_cut
