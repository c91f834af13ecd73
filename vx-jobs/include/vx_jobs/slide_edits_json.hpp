#pragma once
// The slide edits as JSON: "slides.json" holds "slides", "deleted", "grow"
// (null when unset), "next_id", "undo" and "redo"; every key may be missing
// on reading. Unknown keys are skipped.

#include "vx_core/record.hpp"
#include "vx_jobs/slide_edits.hpp"

namespace vx_jobs::slide_edits {
using vx_core::record::Kind;
using vx_core::record::Of;
const Kind& describe(Of<ElementEdit>);
const Kind& describe(Of<SlideContent>);
const Kind& describe(Of<SlideEdit>);
const Kind& describe(Of<Snapshot>);
const Kind& describe(Of<Step>);
const Kind& describe(Of<SlideEdits>);
}  // namespace vx_jobs::slide_edits
