#pragma once
// Ledger lines as compact JSON (a call line leaves out an empty "run" and
// "model", a zero "cache_write_1h_tokens" and false "batch" and "dev"; every
// key reads as its empty value when absent and unknown keys are skipped), and
// the allowance summary with every key, "message" null when none.

#include "vx_core/record.hpp"
#include "vx_jobs/costs.hpp"

namespace vx_jobs::costs {
const vx_core::record::Kind& describe(vx_core::record::Of<CallLine>);
const vx_core::record::Kind& describe(vx_core::record::Of<AllowLine>);
const vx_core::record::Kind& describe(vx_core::record::Of<Level>);
const vx_core::record::Kind& describe(vx_core::record::Of<Allowance>);
}  // namespace vx_jobs::costs
