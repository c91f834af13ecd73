#pragma once
// The JSON form of the combine records: all reject unknown keys. The manifest
// writes "built" as null when none and leaves out a none "canvas" and empty
// "parts"; a built clip writes "scale", "crop" and "face" as null and leaves
// out a none "range", like a clip entry; a part leaves out a none "add".

#include "vx_core/record.hpp"
#include "vx_pipeline/combine.hpp"

namespace vx_jobs::combine {
const vx_core::record::Kind& describe(vx_core::record::Of<ClipRange>);
const vx_core::record::Kind& describe(vx_core::record::Of<Part>);
const vx_core::record::Kind& describe(vx_core::record::Of<Canvas>);
const vx_core::record::Kind& describe(vx_core::record::Of<BuiltClip>);
const vx_core::record::Kind& describe(vx_core::record::Of<Built>);
const vx_core::record::Kind& describe(vx_core::record::Of<ClipEntry>);
const vx_core::record::Kind& describe(vx_core::record::Of<Manifest>);
}  // namespace vx_jobs::combine
