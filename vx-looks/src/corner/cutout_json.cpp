#include "vx_looks/corner/cutout_json.hpp"

#include "vx_looks/corner/layer_json.hpp"

namespace vx_jobs::corner::cutout {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Cut>) {
  static const rec::Kind k = rec::record<Cut>(
      "Cut", rec::unknown::skip,
      {rec::required<rec::as_usize>("frames", &Cut::frames), rec::required("fps", &Cut::fps),
       rec::required("faces", &Cut::faces), rec::required("seconds", &Cut::seconds),
       rec::required<rec::as_usize>("workers", &Cut::workers)});
  return k;
}

}  // namespace vx_jobs::corner::cutout
