#pragma once
// The names of the sound-effect choices.

#include "vx_core/record.hpp"
#include "vx_jobs/sounds.hpp"

namespace vx_jobs::sounds {
const vx_core::record::Kind& describe(vx_core::record::Of<Role>);
const vx_core::record::Kind& describe(vx_core::record::Of<Anchor>);
}  // namespace vx_jobs::sounds
