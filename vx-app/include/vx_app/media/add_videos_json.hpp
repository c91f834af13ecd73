#pragma once
// The JSON form of the add records: unknown keys skipped. An add writes all
// eight keys, "at" and "error" as null when none; "at", "panel" and "error"
// may be absent. "Before" and "Removed" require every key.

#include "vx_app/media/add_videos.hpp"
#include "vx_core/record.hpp"

namespace vx_app::add_videos {
const vx_core::record::Kind& describe(vx_core::record::Of<Add>);
const vx_core::record::Kind& describe(vx_core::record::Of<Before>);
const vx_core::record::Kind& describe(vx_core::record::Of<Removed>);
}  // namespace vx_app::add_videos
