#pragma once
// The approval record (one key, unknown keys skipped) and the evaluation
// corpus records, every key written in declaration order.

#include "vx_app/edits/approve.hpp"
#include "vx_core/record.hpp"

namespace vx_app::approve {
const vx_core::record::Kind& describe(vx_core::record::Of<Approval>);
const vx_core::record::Kind& describe(vx_core::record::Of<Tag>);
const vx_core::record::Kind& describe(vx_core::record::Of<SpanLabel>);
const vx_core::record::Kind& describe(vx_core::record::Of<ManifestEntry>);
const vx_core::record::Kind& describe(vx_core::record::Of<TruthWord>);
const vx_core::record::Kind& describe(vx_core::record::Of<RetakeSpan>);
const vx_core::record::Kind& describe(vx_core::record::Of<CorpusLabel>);
}  // namespace vx_app::approve
