#pragma once
// The enforcement pass that keeps the last complete take of a kept line said
// twice: the earlier take is cut, or a broken later take is cut instead.

#include "enforce_frame.hpp"

namespace vx_retake::fallback_takes {

void earlier_and_broken_takes(Frame& f, Enforced& out);

}  // namespace vx_retake::fallback_takes
