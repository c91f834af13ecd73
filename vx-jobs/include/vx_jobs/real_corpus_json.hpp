#pragma once
// The corpus file's records. Unknown keys are skipped. The corpus writes its
// note, the speakers when there are any, and the clips; a clip writes its
// speaker only when it has one and its approval always (null when none); an
// issue writes its fixed time only when set.

#include "vx_core/record.hpp"
#include "vx_jobs/real_corpus.hpp"

namespace vx_jobs::real_corpus {
const vx_core::record::Kind& describe(vx_core::record::Of<Split>);
const vx_core::record::Kind& describe(vx_core::record::Of<Versions>);
const vx_core::record::Kind& describe(vx_core::record::Of<Cut>);
const vx_core::record::Kind& describe(vx_core::record::Of<Snapshot>);
const vx_core::record::Kind& describe(vx_core::record::Of<Issue>);
const vx_core::record::Kind& describe(vx_core::record::Of<Clip>);
const vx_core::record::Kind& describe(vx_core::record::Of<Corpus>);
}  // namespace vx_jobs::real_corpus
