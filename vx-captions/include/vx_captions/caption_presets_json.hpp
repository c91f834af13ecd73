#pragma once
// The forms of the preset looks: read from the catalogue's TOML (every record
// closed, every key may be absent, enumerations by their exact names), and
// written for the interface as value trees with every key present (null for
// what is absent). The keyword toggles file: {"on": [...], "off": [...]},
// both sets optional, other keys skipped. The laid-out captions: every key
// written, rectangles and pairs as arrays.

#include "vx_core/record.hpp"
#include "vx_captions/caption_presets.hpp"

namespace vx_jobs::caption_presets {
const vx_core::record::Kind& describe(vx_core::record::Of<Reveal>);
const vx_core::record::Kind& describe(vx_core::record::Of<Case>);
const vx_core::record::Kind& describe(vx_core::record::Of<Align>);
const vx_core::record::Kind& describe(vx_core::record::Of<Shadow>);
const vx_core::record::Kind& describe(vx_core::record::Of<Glow>);
const vx_core::record::Kind& describe(vx_core::record::Of<Look>);
const vx_core::record::Kind& describe(vx_core::record::Of<Entry>);
const vx_core::record::Kind& describe(vx_core::record::Of<KeyBox>);
const vx_core::record::Kind& describe(vx_core::record::Of<Keyword>);
const vx_core::record::Kind& describe(vx_core::record::Of<Container>);
const vx_core::record::Kind& describe(vx_core::record::Of<ActiveBox>);
const vx_core::record::Kind& describe(vx_core::record::Of<Echo>);
const vx_core::record::Kind& describe(vx_core::record::Of<Stack>);
const vx_core::record::Kind& describe(vx_core::record::Of<Typewriter>);
const vx_core::record::Kind& describe(vx_core::record::Of<Behind>);
const vx_core::record::Kind& describe(vx_core::record::Of<Swatch>);
const vx_core::record::Kind& describe(vx_core::record::Of<Accent>);
const vx_core::record::Kind& describe(vx_core::record::Of<EmojiSpec>);
const vx_core::record::Kind& describe(vx_core::record::Of<Preset>);
const vx_core::record::Kind& describe(vx_core::record::Of<Toggles>);
const vx_core::record::Kind& describe(vx_core::record::Of<PWord>);
const vx_core::record::Kind& describe(vx_core::record::Of<LayoutStep>);
const vx_core::record::Kind& describe(vx_core::record::Of<Group>);
const vx_core::record::Kind& describe(vx_core::record::Of<EmojiPlace>);
const vx_core::record::Kind& describe(vx_core::record::Of<CaptionLayout>);
}  // namespace vx_jobs::caption_presets
