#include "vx_jobs/sounds_json.hpp"

namespace vx_jobs::sounds {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Role>) {
  static const rec::Kind k = rec::enumeration<Role>("Role", {{"riser", Role::Riser},
                                                             {"swoosh", Role::Swoosh},
                                                             {"ching", Role::Ching},
                                                             {"pop", Role::Pop}});
  return k;
}

const rec::Kind& describe(rec::Of<Anchor>) {
  static const rec::Kind k =
      rec::enumeration<Anchor>("Anchor", {{"start", Anchor::Start}, {"end", Anchor::End}});
  return k;
}

}  // namespace vx_jobs::sounds
