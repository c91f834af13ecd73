#pragma once
// The JSON form of the word bank: {"entries": [{"heard", "shown"}, ...]},
// every key required, unknown keys refused.

#include "vx_core/record.hpp"
#include "vx_captions/caption_bank.hpp"

namespace vx_jobs::caption_bank {
const vx_core::record::Kind& describe(vx_core::record::Of<Entry>);
const vx_core::record::Kind& describe(vx_core::record::Of<BankFile>);
}  // namespace vx_jobs::caption_bank
