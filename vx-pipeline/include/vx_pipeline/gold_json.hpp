#pragma once
// A registry entry: the named keys (optional ones left out when none), then
// the keys it does not name, held with their values.

#include "vx_core/record.hpp"
#include "vx_pipeline/gold.hpp"

namespace vx_jobs::gold {
const vx_core::record::Kind& describe(vx_core::record::Of<RegEntry>);
}  // namespace vx_jobs::gold
