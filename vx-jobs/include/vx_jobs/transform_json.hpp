#pragma once
// `Place` refuses keys it does not know; "w" and "h" are written only when
// set, so a look layer's cache key holds them only then.

#include "vx_core/record.hpp"
#include "vx_jobs/transform.hpp"

namespace vx_jobs::transform {
const vx_core::record::Kind& describe(vx_core::record::Of<Place>);
}  // namespace vx_jobs::transform
