#include "vx_jobs/caption_presets_json.hpp"

namespace vx_jobs::caption_presets {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Reveal>) {
  static const rec::Kind k = rec::enumeration<Reveal>(
      "Reveal", {{"full", Reveal::Full}, {"progressive", Reveal::Progressive}});
  return k;
}

const rec::Kind& describe(rec::Of<Case>) {
  static const rec::Kind k = rec::enumeration<Case>("Case", {{"as_is", Case::AsIs},
                                                             {"upper", Case::Upper},
                                                             {"lower", Case::Lower},
                                                             {"title", Case::Title}});
  return k;
}

const rec::Kind& describe(rec::Of<Align>) {
  static const rec::Kind k =
      rec::enumeration<Align>("Align", {{"center", Align::Center}, {"left", Align::Left}});
  return k;
}

}  // namespace vx_jobs::caption_presets
