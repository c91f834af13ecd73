#pragma once
// The corpus records as JSON. `Versions` skips keys it does not know and
// writes its three keys in order.

#include "vx_core/record.hpp"
#include "vx_jobs/real_corpus.hpp"

namespace vx_jobs::real_corpus {
const vx_core::record::Kind& describe(vx_core::record::Of<Versions>);
}
