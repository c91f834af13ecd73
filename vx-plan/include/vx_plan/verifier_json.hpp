#pragma once
// The verifier's reports as JSON: open records (unknown keys are skipped),
// every key always written.

#include "vx_core/record.hpp"
#include "vx_plan/verifier.hpp"

namespace vx_plan::verifier {
const vx_core::record::Kind& describe(vx_core::record::Of<Edge>);
const vx_core::record::Kind& describe(vx_core::record::Of<AudioKeep>);
const vx_core::record::Kind& describe(vx_core::record::Of<EdgeMove>);
const vx_core::record::Kind& describe(vx_core::record::Of<KeepReport>);
}  // namespace vx_plan::verifier
