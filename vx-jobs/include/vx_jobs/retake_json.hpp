#pragma once
// The JSON form of the retake file: unknown keys skipped; "versions" may be
// absent (empty) but not null.

#include "vx_core/record.hpp"
#include "vx_jobs/retake.hpp"

namespace vx_jobs::retake {
const vx_core::record::Kind& describe(vx_core::record::Of<RetakeFile>);
}
