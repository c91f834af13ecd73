#include "vx_jobs/layers_json.hpp"

namespace vx_jobs::layers {
using namespace vx_core::record;

const Kind& describe(Of<Transform>) {
  static const Kind k = record<Transform>(
      "Transform", unknown::reject,
      {required("x", &Transform::x), required("y", &Transform::y), required("w", &Transform::w),
       required("h", &Transform::h), defaulted("rotation_deg", &Transform::rotation_deg),
       required("opacity", &Transform::opacity),
       defaulted("cover", &Transform::cover).omit_none()});
  return k;
}

}  // namespace vx_jobs::layers
