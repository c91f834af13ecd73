#pragma once
// The plan edits, their history and the plan patches as JSON.
//
// `PlanEdits`, `UserCut` and `GapSet` refuse keys they do not know;
// `History` and `Step` skip them. Edits always write "disabled" and "added",
// the other lists only when not empty; a user cut writes "word_range" only
// when set, "pin" only when a flag is set, "gap" and "forced" only when
// true. A step always writes "correction" (null when none) and "layers"
// only when present. `PlanPatch` is tagged by "op"; its "new_layer" reads
// null, false, true, "top" and "bottom" and is written false, "top" or
// "bottom".

#include "vx_core/record.hpp"
#include "vx_jobs/edits.hpp"
#include "vx_jobs/edits_choices_json.hpp"

namespace vx_jobs::edits {
using vx_core::record::Kind;
using vx_core::record::Of;
const Kind& describe(Of<UserCut>);
const Kind& describe(Of<GapSet>);
const Kind& describe(Of<PlanEdits>);
const Kind& describe(Of<Step>);
const Kind& describe(Of<History>);
const Kind& describe(Of<SetEnabled>);
const Kind& describe(Of<MoveCut>);
const Kind& describe(Of<AddCut>);
const Kind& describe(Of<CutWords>);
const Kind& describe(Of<RestoreWords>);
const Kind& describe(Of<NudgeEdge>);
const Kind& describe(Of<ShortenPause>);
const Kind& describe(Of<Trim>);
const Kind& describe(Of<PlaceClip>);
const Kind& describe(Of<SetGap>);
const Kind& describe(Of<MoveClip>);
const Kind& describe(Of<ClipToLayer>);
const Kind& describe(Of<LayerToMain>);
const Kind& describe(Of<PlanPatch>);
}  // namespace vx_jobs::edits
