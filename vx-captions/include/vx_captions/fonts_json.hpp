#pragma once
// The JSON form of a font face, sent to the interface as a value tree: seven
// keys, the path as text ("path contains invalid UTF-8 characters" when it is
// not UTF-8).

#include "vx_core/record.hpp"
#include "vx_captions/fonts.hpp"

namespace vx_jobs::fonts {
const vx_core::record::Kind& describe(vx_core::record::Of<Face>);
}
