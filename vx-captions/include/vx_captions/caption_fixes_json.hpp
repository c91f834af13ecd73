#pragma once
// The JSON forms of the caption fixes file and the fix operations. Every
// record refuses unknown keys except the history states, which skip them and
// also read as a bare map of word fixes ("data did not match any variant of
// untagged enum SnapshotIn" when neither shape fits). A line's "detached",
// "row" and "shift", and the file's "lines" and "spans", are written only
// when set; a retimed line's "row" only when the operation changes it.

#include "vx_core/record.hpp"
#include "vx_captions/caption_fixes.hpp"

namespace vx_jobs::caption_fixes {
const vx_core::record::Kind& describe(vx_core::record::Of<DetachedWord>);
const vx_core::record::Kind& describe(vx_core::record::Of<Detached>);
const vx_core::record::Kind& describe(vx_core::record::Of<LineTime>);
const vx_core::record::Kind& describe(vx_core::record::Of<SectionFix>);
const vx_core::record::Kind& describe(vx_core::record::Of<Snapshot>);
const vx_core::record::Kind& describe(vx_core::record::Of<CaptionFixes>);
const vx_core::record::Kind& describe(vx_core::record::Of<RowChange>);
const vx_core::record::Kind& describe(vx_core::record::Of<FixOp>);
namespace lines_moved {
const vx_core::record::Kind& describe(vx_core::record::Of<Lines>);
}
}  // namespace vx_jobs::caption_fixes
