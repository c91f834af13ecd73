#pragma once
// The logo library's records and operations.

#include "vx_core/record.hpp"
#include "vx_layers/logos.hpp"

namespace vx_jobs::logos {
const vx_core::record::Kind& describe(vx_core::record::Of<Animation>);
const vx_core::record::Kind& describe(vx_core::record::Of<Colour>);
const vx_core::record::Kind& describe(vx_core::record::Of<Folder>);
const vx_core::record::Kind& describe(vx_core::record::Of<Logo>);
const vx_core::record::Kind& describe(vx_core::record::Of<Library>);
const vx_core::record::Kind& describe(vx_core::record::Of<Op>);
}  // namespace vx_jobs::logos
