#pragma once
// The names of the retake decisions.

#include "vx_core/record.hpp"
#include "vx_retake/retake.hpp"

namespace vx_retake {
const vx_core::record::Kind& describe(vx_core::record::Of<Source>);
const vx_core::record::Kind& describe(vx_core::record::Of<Label>);
}  // namespace vx_retake
