#include "vx_jobs/voiceover_json.hpp"

namespace vx_jobs::voiceover {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Sensitivity>) {
  static const rec::Kind k = rec::enumeration<Sensitivity>(
      "Sensitivity",
      {{"low", Sensitivity::Low}, {"normal", Sensitivity::Normal}, {"high", Sensitivity::High}});
  return k;
}

}  // namespace vx_jobs::voiceover
