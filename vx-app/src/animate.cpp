#include "vx_app/edits/animate_json.hpp"
#include "vx_layers/color_json.hpp"

namespace vx_app::animate {

using namespace vx_core::record;

const Kind& describe(Of<Targets>) {
  static const Kind k = record<Targets>("Targets", unknown::skip,
                                        {
                                            defaulted("clips", &Targets::clips),
                                            defaulted("items", &Targets::items),
                                        });
  return k;
}

}  // namespace vx_app::animate
