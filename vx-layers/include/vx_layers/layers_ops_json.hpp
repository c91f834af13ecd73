#pragma once
// Reading the layers edit operations. Every operation and the records only
// they use refuse keys they do not know; an optional field is none when
// absent or null and may be left off the end of the array form.

#include "vx_core/record.hpp"
#include "vx_layers/layers_ops.hpp"

namespace vx_jobs::layers::op {
const vx_core::record::Kind& describe(vx_core::record::Of<Given>);
const vx_core::record::Kind& describe(vx_core::record::Of<AddItem>);
const vx_core::record::Kind& describe(vx_core::record::Of<AddLayer>);
const vx_core::record::Kind& describe(vx_core::record::Of<Move>);
const vx_core::record::Kind& describe(vx_core::record::Of<Link>);
const vx_core::record::Kind& describe(vx_core::record::Of<Trim>);
const vx_core::record::Kind& describe(vx_core::record::Of<Split>);
const vx_core::record::Kind& describe(vx_core::record::Of<Delete>);
const vx_core::record::Kind& describe(vx_core::record::Of<DeleteLayer>);
const vx_core::record::Kind& describe(vx_core::record::Of<Reorder>);
const vx_core::record::Kind& describe(vx_core::record::Of<Transform>);
const vx_core::record::Kind& describe(vx_core::record::Of<SetText>);
const vx_core::record::Kind& describe(vx_core::record::Of<Volume>);
const vx_core::record::Kind& describe(vx_core::record::Of<Color>);
const vx_core::record::Kind& describe(vx_core::record::Of<Animate>);
const vx_core::record::Kind& describe(vx_core::record::Of<AnimateEach>);
const vx_core::record::Kind& describe(vx_core::record::Of<SetAnimation>);
const vx_core::record::Kind& describe(vx_core::record::Of<MainVolume>);
const vx_core::record::Kind& describe(vx_core::record::Of<ClipVolume>);
const vx_core::record::Kind& describe(vx_core::record::Of<Hide>);
const vx_core::record::Kind& describe(vx_core::record::Of<Lock>);
const vx_core::record::Kind& describe(vx_core::record::Of<ClipStyle>);
const vx_core::record::Kind& describe(vx_core::record::Of<RefillGraphic>);
const vx_core::record::Kind& describe(vx_core::record::Of<SetGraphic>);
const vx_core::record::Kind& describe(vx_core::record::Of<SetTransform>);
const vx_core::record::Kind& describe(vx_core::record::Of<ResetTransform>);
const vx_core::record::Kind& describe(vx_core::record::Of<SetTrack>);
const vx_core::record::Kind& describe(vx_core::record::Of<Solo>);
const vx_core::record::Kind& describe(vx_core::record::Of<Merge>);
const vx_core::record::Kind& describe(vx_core::record::Of<Unmerge>);
const vx_core::record::Kind& describe(vx_core::record::Of<RenameMerged>);
const vx_core::record::Kind& describe(vx_core::record::Of<SetTransition>);
const vx_core::record::Kind& describe(vx_core::record::Of<RemoveTransition>);
const vx_core::record::Kind& describe(vx_core::record::Of<SetMask>);
const vx_core::record::Kind& describe(vx_core::record::Of<SetClipMask>);
const vx_core::record::Kind& describe(vx_core::record::Of<Open>);
const vx_core::record::Kind& describe(vx_core::record::Of<SetKeys>);
const vx_core::record::Kind& describe(vx_core::record::Of<DeleteKeys>);
const vx_core::record::Kind& describe(vx_core::record::Of<MoveKeys>);
const vx_core::record::Kind& describe(vx_core::record::Of<SetKeyEase>);
const vx_core::record::Kind& describe(vx_core::record::Of<PutKeys>);
const vx_core::record::Kind& describe(vx_core::record::Of<PasteKeys>);
const vx_core::record::Kind& describe(vx_core::record::Of<ClearKeys>);
// Found through the operations' namespace, where the union's lookup goes.
const vx_core::record::Kind& describe(vx_core::record::Of<EditOp>);
}  // namespace vx_jobs::layers::op
