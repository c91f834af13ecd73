#include "vx_app/edits/corner_json.hpp"

#include "vx_looks/corner/layer_json.hpp"

namespace vx_app::corner {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Side>) {
  static const rec::Kind k = rec::enumeration<Side>(
      "Side", {{"left", Side::Left}, {"right", Side::Right}, {"centre", Side::Centre}});
  return k;
}

const rec::Kind& describe(rec::Of<SavedGeometry>) {
  static const rec::Kind k = rec::record<SavedGeometry>(
      "SavedGeometry", rec::unknown::skip,
      {rec::required("side", &SavedGeometry::side),
       rec::required("side_auto", &SavedGeometry::side_auto),
       rec::required("touch", &SavedGeometry::touch), rec::required("takes", &SavedGeometry::takes),
       rec::required("lock_bounds", &SavedGeometry::lock_bounds),
       rec::required("xf", &SavedGeometry::xf)});
  return k;
}

}  // namespace vx_app::corner
