#pragma once
// The names of the B-roll library choices.

#include "vx_core/record.hpp"
#include "vx_jobs/broll_library.hpp"

namespace vx_jobs::broll_library {
const vx_core::record::Kind& describe(vx_core::record::Of<FolderItems>);
}  // namespace vx_jobs::broll_library
