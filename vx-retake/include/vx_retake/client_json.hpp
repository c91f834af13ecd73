#pragma once
// The JSON form of AI usage: five counts, all required and always written;
// unknown keys are skipped.

#include "vx_core/record.hpp"
#include "vx_retake/client.hpp"

namespace vx_retake::client {
const vx_core::record::Kind& describe(vx_core::record::Of<Usage>);
}
