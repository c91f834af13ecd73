#pragma once
// The JSON form of the motion strength steps: an object of two lists of
// [strength, amount] pairs, either left out.

#include "vx_app/edits/motion.hpp"
#include "vx_core/record.hpp"

namespace vx_app::motion {
const vx_core::record::Kind& describe(vx_core::record::Of<StrengthSteps>);
}  // namespace vx_app::motion
