#pragma once
// The JSON form of a made preview: "base" and "transitions" required,
// "segments" empty when absent and written only when not empty, other keys
// skipped.

#include "vx_core/record.hpp"
#include "vx_pipeline/edited_preview.hpp"

namespace vx_jobs::edited_preview {
const vx_core::record::Kind& describe(vx_core::record::Of<Made>);
}
