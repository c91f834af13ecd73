#pragma once
// The JSON form of animation targets: `clips` and `items`, each an empty
// list when absent; other keys skipped.

#include "vx_app/edits/animate.hpp"
#include "vx_core/record.hpp"

namespace vx_app::animate {
const vx_core::record::Kind& describe(vx_core::record::Of<Targets>);
}
