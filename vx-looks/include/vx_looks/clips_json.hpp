#pragma once
// The JSON forms of the clip-finding records; all of them skip unknown keys.

#include "vx_core/record.hpp"
#include "vx_looks/clips.hpp"

namespace vx_jobs::clips::find {
const vx_core::record::Kind& describe(vx_core::record::Of<Scores>);
const vx_core::record::Kind& describe(vx_core::record::Of<Raw>);
const vx_core::record::Kind& describe(vx_core::record::Of<Candidate>);
}  // namespace vx_jobs::clips::find

namespace vx_jobs::clips::text {
const vx_core::record::Kind& describe(vx_core::record::Of<LengthRange>);
}

namespace vx_jobs::clips::tighten {
const vx_core::record::Kind& describe(vx_core::record::Of<Tightened>);
}

namespace vx_jobs::clips::job {
const vx_core::record::Kind& describe(vx_core::record::Of<ClipRecord>);
}
