#pragma once
// A bank entry refuses keys it does not know; the bank file skips them.

#include "vx_core/record.hpp"
#include "vx_jobs/caption_bank.hpp"

namespace vx_jobs::caption_bank {
const vx_core::record::Kind& describe(vx_core::record::Of<Entry>);
const vx_core::record::Kind& describe(vx_core::record::Of<BankFile>);
}  // namespace vx_jobs::caption_bank
