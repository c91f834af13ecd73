#include "vx_jobs/audio_mix_json.hpp"

namespace vx_jobs::audio_mix {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Strength>) {
  static const rec::Kind k = rec::enumeration<Strength>(
      "Strength",
      {{"light", Strength::Light}, {"normal", Strength::Normal}, {"strong", Strength::Strong}});
  return k;
}

}  // namespace vx_jobs::audio_mix
