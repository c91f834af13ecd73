#pragma once
// The names of the motion-zoom choices and the JSON forms of the motion
// records. Every record skips keys it does not know; clip zooms accept null
// for no key.

#include "vx_core/record.hpp"
#include "vx_jobs/motion.hpp"

namespace vx_jobs::motion {
const vx_core::record::Kind& describe(vx_core::record::Of<Strength>);
const vx_core::record::Kind& describe(vx_core::record::Of<Kind>);
const vx_core::record::Kind& describe(vx_core::record::Of<Ease>);
const vx_core::record::Kind& describe(vx_core::record::Of<Key>);
const vx_core::record::Kind& describe(vx_core::record::Of<ClipZoomPart>);
const vx_core::record::Kind& describe(vx_core::record::Of<ClipZoom>);
const vx_core::record::Kind& describe(vx_core::record::Of<HandKey>);
const vx_core::record::Kind& describe(vx_core::record::Of<Change>);
const vx_core::record::Kind& describe(vx_core::record::Of<Added>);
const vx_core::record::Kind& describe(vx_core::record::Of<Snapshot>);
const vx_core::record::Kind& describe(vx_core::record::Of<Edits>);
const vx_core::record::Kind& describe(vx_core::record::Of<Faces>);
const vx_core::record::Kind& describe(vx_core::record::Of<HandKeyState>);
const vx_core::record::Kind& describe(vx_core::record::Of<Zoom>);
}  // namespace vx_jobs::motion

namespace vx_jobs::motion::op {
const vx_core::record::Kind& describe(vx_core::record::Of<EditOp>);
const vx_core::record::Kind& describe(vx_core::record::Of<Delete>);
const vx_core::record::Kind& describe(vx_core::record::Of<Amount>);
const vx_core::record::Kind& describe(vx_core::record::Of<Step>);
const vx_core::record::Kind& describe(vx_core::record::Of<AddPunch>);
const vx_core::record::Kind& describe(vx_core::record::Of<MoveKey>);
const vx_core::record::Kind& describe(vx_core::record::Of<Move>);
const vx_core::record::Kind& describe(vx_core::record::Of<KeyPct>);
const vx_core::record::Kind& describe(vx_core::record::Of<KeyEase>);
const vx_core::record::Kind& describe(vx_core::record::Of<DeleteKey>);
const vx_core::record::Kind& describe(vx_core::record::Of<AddKey>);
}  // namespace vx_jobs::motion::op
