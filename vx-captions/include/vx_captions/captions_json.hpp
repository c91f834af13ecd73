#pragma once
// The forms of the caption styles. The catalogue is TOML: every record closed
// (an unknown key fails, listing the record's keys), every style key may be
// absent and takes the empty value of its kind, every highlight key is
// required but `target_words` (6). The interface gets a style as JSON with the
// 29 catalogue keys and "own_line_height", every key written (null for what is
// absent), and the laid-out phrases with every key.

#include "vx_core/record.hpp"
#include "vx_captions/caption_presets_json.hpp"
#include "vx_captions/captions.hpp"

namespace vx_jobs::captions {
const vx_core::record::Kind& describe(vx_core::record::Of<Highlight>);
const vx_core::record::Kind& describe(vx_core::record::Of<CaptionStyle>);
const vx_core::record::Kind& describe(vx_core::record::Of<StyleFile>);
const vx_core::record::Kind& describe(vx_core::record::Of<SentStyle>);
const vx_core::record::Kind& describe(vx_core::record::Of<WordBox>);
const vx_core::record::Kind& describe(vx_core::record::Of<PhraseLine>);
const vx_core::record::Kind& describe(vx_core::record::Of<PhraseBox>);
}  // namespace vx_jobs::captions
