#pragma once
// The JSON form of the transcript file: unknown keys are skipped (and gone
// after the next write); "version" may be absent (empty) but not null.

#include "vx_core/record.hpp"
#include "vx_jobs/transcribe.hpp"

namespace vx_jobs::transcribe {
const vx_core::record::Kind& describe(vx_core::record::Of<TranscriptFile>);
}
