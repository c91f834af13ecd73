#include "vx_jobs/color_json.hpp"

namespace vx_jobs::color {
using namespace vx_core::record;

const Kind& describe(Of<ClipRange>) {
  static const Kind k = record<ClipRange>("ClipRange", unknown::skip,
                                          {
                                              required("kIn", &ClipRange::k_in),
                                              required("kOut", &ClipRange::k_out),
                                          });
  return k;
}

}  // namespace vx_jobs::color
