#include "vx_looks/corner/layer_json.hpp"

namespace vx_jobs::corner::layer {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Face>) {
  static const rec::Kind k =
      rec::record<Face>("Face", rec::unknown::skip,
                        {rec::required("x", &Face::x), rec::required("y", &Face::y),
                         rec::required("w", &Face::w), rec::required("h", &Face::h)});
  return k;
}

const rec::Kind& describe(rec::Of<Xf>) {
  static const rec::Kind k = rec::record<Xf>(
      "Xf", rec::unknown::skip,
      {rec::required("s", &Xf::s), rec::required("tx", &Xf::tx), rec::required("ty", &Xf::ty),
       rec::defaulted("base", &Xf::base, kBaseScale)});
  return k;
}

}  // namespace vx_jobs::corner::layer
