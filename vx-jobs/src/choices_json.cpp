#include "vx_jobs/choices_json.hpp"

namespace vx_core::aspect {
const record::Kind& describe(record::Of<Aspect>) {
  static const record::Kind k =
      record::enumeration<Aspect>("Aspect", {{"9:16", Aspect::Portrait9x16},
                                             {"4:5", Aspect::Portrait4x5},
                                             {"1:1", Aspect::Square},
                                             {"4:3", Aspect::Landscape4x3}});
  return k;
}
}  // namespace vx_core::aspect

namespace vx_jobs::motion {
const vx_core::record::Kind& describe(vx_core::record::Of<Strength>) {
  static const vx_core::record::Kind k = vx_core::record::enumeration<Strength>(
      "Strength",
      {{"subtle", Strength::Subtle}, {"normal", Strength::Normal}, {"punchy", Strength::Punchy}});
  return k;
}
}  // namespace vx_jobs::motion

namespace vx_jobs::audio_mix {
const vx_core::record::Kind& describe(vx_core::record::Of<Strength>) {
  static const vx_core::record::Kind k = vx_core::record::enumeration<Strength>(
      "Strength",
      {{"light", Strength::Light}, {"normal", Strength::Normal}, {"strong", Strength::Strong}});
  return k;
}
}  // namespace vx_jobs::audio_mix

namespace vx_jobs::voiceover {
const vx_core::record::Kind& describe(vx_core::record::Of<Sensitivity>) {
  static const vx_core::record::Kind k = vx_core::record::enumeration<Sensitivity>(
      "Sensitivity",
      {{"low", Sensitivity::Low}, {"normal", Sensitivity::Normal}, {"high", Sensitivity::High}});
  return k;
}
}  // namespace vx_jobs::voiceover
