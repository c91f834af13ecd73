#pragma once
// The names of the export kinds, and the JSON form of the export records:
// every key always written, an absent `path`, `fallback_for` or run `file`
// as null.

#include "vx_core/record.hpp"
#include "vx_export/export.hpp"

namespace vx_jobs::export_ {
const vx_core::record::Kind& describe(vx_core::record::Of<ExportKind>);
const vx_core::record::Kind& describe(vx_core::record::Of<ExportOutcome>);
const vx_core::record::Kind& describe(vx_core::record::Of<FramesRun>);
const vx_core::record::Kind& describe(vx_core::record::Of<FramesIndex>);
}  // namespace vx_jobs::export_
