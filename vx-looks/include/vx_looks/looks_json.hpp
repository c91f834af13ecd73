#pragma once
// The JSON forms of a look's timeline and its elements; unknown keys are
// skipped.

#include "vx_core/record.hpp"
#include "vx_looks/looks.hpp"

namespace vx_jobs::looks {
const vx_core::record::Kind& describe(vx_core::record::Of<Span>);
const vx_core::record::Kind& describe(vx_core::record::Of<Behind>);
const vx_core::record::Kind& describe(vx_core::record::Of<CardT>);
const vx_core::record::Kind& describe(vx_core::record::Of<BlurT>);
const vx_core::record::Kind& describe(vx_core::record::Of<TitleWord>);
const vx_core::record::Kind& describe(vx_core::record::Of<TitleT>);
const vx_core::record::Kind& describe(vx_core::record::Of<BrollT>);
const vx_core::record::Kind& describe(vx_core::record::Of<HookTitle>);
const vx_core::record::Kind& describe(vx_core::record::Of<KeyT>);
const vx_core::record::Kind& describe(vx_core::record::Of<Timeline>);
}  // namespace vx_jobs::looks
