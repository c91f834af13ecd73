#pragma once
// The names of the logo choices.

#include "vx_core/record.hpp"
#include "vx_jobs/logos.hpp"

namespace vx_jobs::logos {
const vx_core::record::Kind& describe(vx_core::record::Of<Animation>);
const vx_core::record::Kind& describe(vx_core::record::Of<Colour>);
}  // namespace vx_jobs::logos
