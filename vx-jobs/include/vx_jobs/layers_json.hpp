#pragma once
// The JSON forms of the layers document and its records. The document, its
// snapshots, rows, items, sources, texts, graphics, transforms, merged
// clips, item transitions, the per-clip records, the caption overrides and
// the items the interface adds refuse keys they do not know; the point of a
// graphic, track flags, solo and the animation manifest skip them.
// "caption_blocks" of older documents is read over and never written.

#include "vx_core/record.hpp"
#include "vx_jobs/layers.hpp"

namespace vx_jobs::layers {
const vx_core::record::Kind& describe(vx_core::record::Of<Kind>);
const vx_core::record::Kind& describe(vx_core::record::Of<ItemKind>);
const vx_core::record::Kind& describe(vx_core::record::Of<Transform>);
const vx_core::record::Kind& describe(vx_core::record::Of<KeyRef>);
const vx_core::record::Kind& describe(vx_core::record::Of<At>);
const vx_core::record::Kind& describe(vx_core::record::Of<Audio>);
const vx_core::record::Kind& describe(vx_core::record::Of<Source>);
const vx_core::record::Kind& describe(vx_core::record::Of<Text>);
const vx_core::record::Kind& describe(vx_core::record::Of<Graphic>);
const vx_core::record::Kind& describe(vx_core::record::Of<Item>);
const vx_core::record::Kind& describe(vx_core::record::Of<Layer>);
const vx_core::record::Kind& describe(vx_core::record::Of<TrackFlags>);
const vx_core::record::Kind& describe(vx_core::record::Of<Solo>);
const vx_core::record::Kind& describe(vx_core::record::Of<Compound>);
const vx_core::record::Kind& describe(vx_core::record::Of<ItemTransition>);
const vx_core::record::Kind& describe(vx_core::record::Of<ClipCaption>);
const vx_core::record::Kind& describe(vx_core::record::Of<ClipStyleSpec>);
const vx_core::record::Kind& describe(vx_core::record::Of<ClipStyle>);
const vx_core::record::Kind& describe(vx_core::record::Of<ClipPlace>);
const vx_core::record::Kind& describe(vx_core::record::Of<ClipKeyframes>);
const vx_core::record::Kind& describe(vx_core::record::Of<ClipMask>);
const vx_core::record::Kind& describe(vx_core::record::Of<ClipVolume>);
const vx_core::record::Kind& describe(vx_core::record::Of<Discarded>);
const vx_core::record::Kind& describe(vx_core::record::Of<Snapshot>);
const vx_core::record::Kind& describe(vx_core::record::Of<Layers>);
const vx_core::record::Kind& describe(vx_core::record::Of<State>);
const vx_core::record::Kind& describe(vx_core::record::Of<Manifest>);
const vx_core::record::Kind& describe(vx_core::record::Of<NewGraphic>);
const vx_core::record::Kind& describe(vx_core::record::Of<NewItem>);
}  // namespace vx_jobs::layers
