#pragma once
// The names of the corpus splits.

#include "vx_core/record.hpp"
#include "vx_jobs/real_corpus.hpp"

namespace vx_jobs::real_corpus {
const vx_core::record::Kind& describe(vx_core::record::Of<Split>);
}  // namespace vx_jobs::real_corpus
