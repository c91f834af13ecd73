#pragma once
// The JSON form of a job row, as the interface receives it: "id" to
// "opened_at" always written (null when empty), the project and clip keys,
// "stale" and "waiting" only when set, "original_missing" only when true.

#include "vx_app/db.hpp"
#include "vx_core/record.hpp"

namespace vx_app::db {
const vx_core::record::Kind& describe(vx_core::record::Of<JobRow>);
}  // namespace vx_app::db
