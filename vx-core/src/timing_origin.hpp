#pragma once
// The process-wide instant that span times are measured from; fixed by the
// first call of span, set_job or record (or of this function).

#include "vx_core/timing.hpp"

namespace vx_core::timing {

Instant origin();

}  // namespace vx_core::timing
