#pragma once
// The enforcement pass that repairs stretches the rules cut as retakes or
// stumbles that hold the complete take itself: the part where the complete
// take starts is put back, or the broken attempt before it is cut instead.

#include "enforce_frame.hpp"

namespace vx_retake::fallback_takes {

void flagged_run_repairs(Frame& f, Enforced& out);

}  // namespace vx_retake::fallback_takes
