#pragma once
// The JSON form of photo markers: both records skip unknown keys; a none
// "original_mtime_s" or "prepared" is written as null and must be given (as
// null) in the array form, which may leave off only "lead_frames" (0).

#include "vx_core/record.hpp"
#include "vx_pipeline/photos.hpp"

namespace vx_jobs::photos {
const vx_core::record::Kind& describe(vx_core::record::Of<Prepared>);
const vx_core::record::Kind& describe(vx_core::record::Of<Still>);
}  // namespace vx_jobs::photos
