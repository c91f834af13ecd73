#pragma once
// An aspect is written as its name ("9:16"); reading takes the name or the
// one-key object form, from text or from a value tree.

#include "vx_core/aspect.hpp"
#include "vx_core/record.hpp"

namespace vx_core::aspect {
const record::Kind& describe(record::Of<Aspect>);
}
