#pragma once
// `Rgba` has only its array form.

#include "vx_core/record.hpp"
#include "vx_motion/tokens.hpp"

namespace vx_motion::tokens {
const vx_core::record::Kind& describe(vx_core::record::Of<Rgba>);
}  // namespace vx_motion::tokens
