#pragma once
// The B-roll library's records: every key is written (none as null) and
// unknown keys are skipped; the operations are tagged "op".

#include "vx_core/record.hpp"
#include "vx_layers/broll_library.hpp"

namespace vx_jobs::broll_library {
const vx_core::record::Kind& describe(vx_core::record::Of<FolderItems>);
const vx_core::record::Kind& describe(vx_core::record::Of<Folder>);
const vx_core::record::Kind& describe(vx_core::record::Of<Item>);
const vx_core::record::Kind& describe(vx_core::record::Of<Library>);
const vx_core::record::Kind& describe(vx_core::record::Of<LibraryOp>);
}  // namespace vx_jobs::broll_library
