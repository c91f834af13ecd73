#pragma once
// A correction as one compact JSON line. The records skip keys they do not
// know. "words", "tag" and an app call's "source", "cut_label" and
// "cut_origin" are always written (null when none); "delta_ms", "trim",
// "slide" and "plan_dropped" only when set; "tags" and "tight_cuts" only when
// not empty; "forced_tight" only when true.

#include "vx_core/record.hpp"
#include "vx_jobs/corrections.hpp"
#include "vx_jobs/corrections_choices_json.hpp"

namespace vx_jobs::corrections {
const vx_core::record::Kind& describe(vx_core::record::Of<AppCall>);
const vx_core::record::Kind& describe(vx_core::record::Of<Trim>);
const vx_core::record::Kind& describe(vx_core::record::Of<Correction>);
}  // namespace vx_jobs::corrections
