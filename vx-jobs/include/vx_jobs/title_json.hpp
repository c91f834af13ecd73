#pragma once
// The JSON form of the title file: unknown keys skipped; "note" written as
// null when none and may be left off the end of the array form.

#include "vx_core/record.hpp"
#include "vx_jobs/title.hpp"

namespace vx_jobs::title {
const vx_core::record::Kind& describe(vx_core::record::Of<TitleFile>);
}
