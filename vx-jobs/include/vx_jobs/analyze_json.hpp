#pragma once
// The JSON form of the extract report: unknown keys skipped, both optional
// counts written as null when none and given (as null) in the array form.

#include "vx_core/record.hpp"
#include "vx_jobs/analyze.hpp"

namespace vx_jobs::analyze {
const vx_core::record::Kind& describe(vx_core::record::Of<ExtractReport>);
}
