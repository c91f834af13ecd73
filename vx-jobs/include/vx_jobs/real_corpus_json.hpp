#pragma once
// The names of the corpus splits; `Versions`, which skips keys it does not
// know and writes its three keys in order.

#include "vx_core/record.hpp"
#include "vx_jobs/real_corpus.hpp"

namespace vx_jobs::real_corpus {
const vx_core::record::Kind& describe(vx_core::record::Of<Split>);
const vx_core::record::Kind& describe(vx_core::record::Of<Versions>);
}  // namespace vx_jobs::real_corpus
