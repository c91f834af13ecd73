#pragma once
// The JSON forms of the music records. Every record skips keys it does not
// know. The edits and snapshots write every key (none as null); a clip
// writes its fades only when set. A song holds the keys of its features at
// its own level and has no array form. The operation families are tagged
// "op".

#include "vx_core/record.hpp"
#include "vx_sound/music.hpp"

namespace vx_jobs::music {
const vx_core::record::Kind& describe(vx_core::record::Of<Clip>);
const vx_core::record::Kind& describe(vx_core::record::Of<Snapshot>);
const vx_core::record::Kind& describe(vx_core::record::Of<Edits>);
const vx_core::record::Kind& describe(vx_core::record::Of<Features>);
const vx_core::record::Kind& describe(vx_core::record::Of<Song>);
const vx_core::record::Kind& describe(vx_core::record::Of<LibraryFile>);
const vx_core::record::Kind& describe(vx_core::record::Of<Vibe>);
const vx_core::record::Kind& describe(vx_core::record::Of<Piece>);
const vx_core::record::Kind& describe(vx_core::record::Of<Placed>);
const vx_core::record::Kind& describe(vx_core::record::Of<EditOp>);
const vx_core::record::Kind& describe(vx_core::record::Of<LibraryOp>);
}  // namespace vx_jobs::music
