#pragma once
// The JSON form of the history log: `next`, `undo`, `redo` (each may be
// absent: 0 and empty lists), entries with all four keys required.

#include "vx_app/edits/history.hpp"
#include "vx_core/record.hpp"

namespace vx_app::history {
const vx_core::record::Kind& describe(vx_core::record::Of<Entry>);
const vx_core::record::Kind& describe(vx_core::record::Of<Log>);
}  // namespace vx_app::history
