#pragma once
// The JSON form of the visual track: both records reject unknown keys;
// "note" and "label" are written only when set (and read as none when absent
// or null), every other key always.

#include "vx_core/record.hpp"
#include "vx_core/schema/visual.hpp"

namespace vx_core::schema::visual {
const record::Kind& describe(record::Of<VisualKind>);
const record::Kind& describe(record::Of<VisualEvent>);
const record::Kind& describe(record::Of<VisualTrack>);
}  // namespace vx_core::schema::visual
