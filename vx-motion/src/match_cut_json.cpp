#include "vx_motion/match_cut_json.hpp"

namespace vx_motion::match_cut {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Look>) {
  static const rec::Kind k = rec::enumeration<Look>("Look", {{"paper", Look::Paper},
                                                             {"newspaper", Look::Newspaper},
                                                             {"dark", Look::Dark},
                                                             {"mixed", Look::Mixed}});
  return k;
}

const rec::Kind& describe(rec::Of<Sound>) {
  static const rec::Kind k = rec::enumeration<Sound>(
      "Sound", {{"shuffle", Sound::Shuffle}, {"tick", Sound::Tick}, {"off", Sound::Off}});
  return k;
}

}  // namespace vx_motion::match_cut
