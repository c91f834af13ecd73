#include "vx_motion/match_cut_json.hpp"

#include "vx_motion/tokens_json.hpp"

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

const rec::Kind& describe(rec::Of<Options>) {
  static const rec::Kind k =
      rec::record<Options>("Options", rec::unknown::skip,
                           {rec::required("word", &Options::word),
                            rec::defaulted("highlight", &Options::highlight, kHighlight),
                            rec::defaulted("cuts_per_s", &Options::cuts_per_s, 10.0),
                            rec::defaulted("len_s", &Options::len_s, 4.0),
                            rec::defaulted("look", &Options::look, Look::Mixed),
                            rec::defaulted("sound", &Options::sound, Sound::Shuffle),
                            rec::defaulted("seed", &Options::seed, std::uint64_t{0})});
  return k;
}

}  // namespace vx_motion::match_cut
