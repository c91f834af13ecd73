#pragma once
// The names of the sound-effect choices and the JSON forms of the sound
// records. Every record skips keys it does not know.

#include "vx_core/record.hpp"
#include "vx_sound/sounds.hpp"

namespace vx_jobs::sounds {
const vx_core::record::Kind& describe(vx_core::record::Of<Role>);
const vx_core::record::Kind& describe(vx_core::record::Of<Anchor>);
const vx_core::record::Kind& describe(vx_core::record::Of<Sound>);
const vx_core::record::Kind& describe(vx_core::record::Of<IndexEntry>);
const vx_core::record::Kind& describe(vx_core::record::Of<UserLibrary>);
const vx_core::record::Kind& describe(vx_core::record::Of<Library>);
const vx_core::record::Kind& describe(vx_core::record::Of<Hand>);
const vx_core::record::Kind& describe(vx_core::record::Of<Placement>);
const vx_core::record::Kind& describe(vx_core::record::Of<HandChange>);
const vx_core::record::Kind& describe(vx_core::record::Of<Change>);
const vx_core::record::Kind& describe(vx_core::record::Of<Snapshot>);
const vx_core::record::Kind& describe(vx_core::record::Of<Edits>);
const vx_core::record::Kind& describe(vx_core::record::Of<Placed>);
}  // namespace vx_jobs::sounds

namespace vx_jobs::sounds::op {
const vx_core::record::Kind& describe(vx_core::record::Of<LibraryOp>);
const vx_core::record::Kind& describe(vx_core::record::Of<EditOp>);
const vx_core::record::Kind& describe(vx_core::record::Of<Move>);
const vx_core::record::Kind& describe(vx_core::record::Of<Delete>);
const vx_core::record::Kind& describe(vx_core::record::Of<Swap>);
const vx_core::record::Kind& describe(vx_core::record::Of<Add>);
const vx_core::record::Kind& describe(vx_core::record::Of<Trim>);
const vx_core::record::Kind& describe(vx_core::record::Of<Link>);
const vx_core::record::Kind& describe(vx_core::record::Of<Volume>);
const vx_core::record::Kind& describe(vx_core::record::Of<SetRole>);
const vx_core::record::Kind& describe(vx_core::record::Of<Rename>);
const vx_core::record::Kind& describe(vx_core::record::Of<Remove>);
const vx_core::record::Kind& describe(vx_core::record::Of<SetDefault>);
}  // namespace vx_jobs::sounds::op
