#pragma once
// The JSON form of clip references; a reference that fits neither form fails
// with "data did not match any variant of untagged enum ClipRef".

#include "vx_app/edits/color.hpp"
#include "vx_core/record.hpp"

namespace vx_app::color {
const vx_core::record::Kind& describe(vx_core::record::Of<Main>);
const vx_core::record::Kind& describe(vx_core::record::Of<Item>);
const vx_core::record::Kind& describe(vx_core::record::Of<ClipRef>);
}  // namespace vx_app::color
