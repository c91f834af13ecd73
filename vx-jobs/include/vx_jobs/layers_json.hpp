#pragma once
// The layers document's records as JSON. `Transform` refuses keys it does not
// know; "rotation_deg" reads as 0 when absent and is always written, "cover"
// only when set.

#include "vx_core/record.hpp"
#include "vx_jobs/layers.hpp"

namespace vx_jobs::layers {
const vx_core::record::Kind& describe(vx_core::record::Of<Transform>);
}
