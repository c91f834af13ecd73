#pragma once
// The JSON forms of AI usage (five counts, all required and always written;
// unknown keys are skipped) and of a recorded retake answer (compact, with
// "ranges", "lines", "model" and "warnings").

#include "vx_core/record.hpp"
#include "vx_retake/client.hpp"

namespace vx_retake::client {
const vx_core::record::Kind& describe(vx_core::record::Of<Usage>);
const vx_core::record::Kind& describe(vx_core::record::Of<Cached>);
}  // namespace vx_retake::client
