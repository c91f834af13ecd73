#pragma once
// The JSON form of the visual file: its own keys skip unknown ones, the
// track inside rejects them.

#include "vx_core/record.hpp"
#include "vx_jobs/visual.hpp"

namespace vx_jobs::visual {
const vx_core::record::Kind& describe(vx_core::record::Of<VisualFile>);
}
