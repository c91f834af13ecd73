#include "vx_app/settings/settings_choices_json.hpp"

namespace vx_app::settings {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<PacingPreset>) {
  // Messages list the old name just before the one it stands for.
  static const rec::Kind k = rec::enumeration<PacingPreset>(
      "PacingPreset", {{"tight", PacingPreset::Tight},
                       {"punchy", PacingPreset::Punchy},
                       {"my_style", PacingPreset::Natural, rec::read_only},
                       {"natural", PacingPreset::Natural},
                       {"relaxed", PacingPreset::Relaxed},
                       {"custom", PacingPreset::Custom}});
  return k;
}

}  // namespace vx_app::settings
