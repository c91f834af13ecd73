#include "vx_core/aspect_json.hpp"

namespace vx_core::aspect {

const record::Kind& describe(record::Of<Aspect>) {
  static const record::Kind k =
      record::enumeration<Aspect>("Aspect", {
                                                {"9:16", Aspect::Portrait9x16},
                                                {"4:5", Aspect::Portrait4x5},
                                                {"1:1", Aspect::Square},
                                                {"4:3", Aspect::Landscape4x3},
                                            });
  return k;
}

}  // namespace vx_core::aspect
