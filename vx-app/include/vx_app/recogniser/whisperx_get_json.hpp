#pragma once
// The JSON forms of the download list (`version`, `base_url`, `files`
// required; an entry's `unzip` and `unpacked_size` may be absent) and of
// the installer state (tag key "state").

#include "vx_app/recogniser/whisperx_get.hpp"
#include "vx_core/record.hpp"

namespace vx_app::whisperx_get {
const vx_core::record::Kind& describe(vx_core::record::Of<Entry>);
const vx_core::record::Kind& describe(vx_core::record::Of<List>);
const vx_core::record::Kind& describe(vx_core::record::Of<Downloading>);
const vx_core::record::Kind& describe(vx_core::record::Of<Failed>);
const vx_core::record::Kind& describe(vx_core::record::Of<State>);
}  // namespace vx_app::whisperx_get
