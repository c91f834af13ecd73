#pragma once
// The names of the pacing presets.

#include "vx_app/settings/settings_choices.hpp"
#include "vx_core/record.hpp"

namespace vx_app::settings {
const vx_core::record::Kind& describe(vx_core::record::Of<PacingPreset>);
}
