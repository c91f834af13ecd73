#pragma once
// The JSON form of a recorded answer: "status" and "body" required,
// "latency_ms" left out when unknown; written pretty.

#include "vx_app/fixtures.hpp"
#include "vx_core/record.hpp"

namespace vx_app::fixtures {
const vx_core::record::Kind& describe(vx_core::record::Of<Saved>);
}
