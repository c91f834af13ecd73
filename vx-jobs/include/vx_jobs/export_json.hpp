#pragma once
// The names of the export kinds.

#include "vx_core/record.hpp"
#include "vx_jobs/export.hpp"

namespace vx_jobs::export_ {
const vx_core::record::Kind& describe(vx_core::record::Of<ExportKind>);
}  // namespace vx_jobs::export_
