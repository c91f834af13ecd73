#include "vx_jobs/transform_json.hpp"

namespace vx_jobs::transform {
namespace rec = vx_core::record;

const rec::Kind& describe(rec::Of<Place>) {
  using namespace rec;
  static const rec::Kind k = record<Place>(
      "Place", unknown::reject,
      {required("x", &Place::x), required("y", &Place::y), defaulted("scale", &Place::scale, 1.0),
       defaulted("w", &Place::w).omit_none(), defaulted("h", &Place::h).omit_none(),
       defaulted("rotation_deg", &Place::rotation_deg, 0.0)});
  return k;
}

}  // namespace vx_jobs::transform
