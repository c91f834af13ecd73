#pragma once
// The JSON form of the sync records: every key may be absent (State:
// enabled true, the rest false, 0, empty or null; Mine: empty and false);
// written with every key, an absent `last_synced_at` as null.

#include "vx_app/accounts/sync.hpp"
#include "vx_core/record.hpp"

namespace vx_app::sync {
const vx_core::record::Kind& describe(vx_core::record::Of<State>);
const vx_core::record::Kind& describe(vx_core::record::Of<Mine>);
}  // namespace vx_app::sync
