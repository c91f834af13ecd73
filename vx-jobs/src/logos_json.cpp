#include "vx_jobs/logos_json.hpp"

namespace vx_jobs::logos {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Animation>) {
  static const rec::Kind k =
      rec::enumeration<Animation>("Animation", {{"written", Animation::Written},
                                                {"outline", Animation::Outline},
                                                {"wipe", Animation::Wipe}});
  return k;
}

const rec::Kind& describe(rec::Of<Colour>) {
  static const rec::Kind k =
      rec::enumeration<Colour>("Colour", {{"full", Colour::Full}, {"white", Colour::White}});
  return k;
}

}  // namespace vx_jobs::logos
