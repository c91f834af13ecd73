#pragma once
// The enforcement passes that keep the last complete take of a line said more
// than once: a kept line said twice loses its earlier take, or a broken later
// take instead; takes opening with the same words, wherever the rules left
// them, keep only the last complete one, or none when none is complete.

#include "enforce_frame.hpp"

namespace vx_retake::fallback_takes {

void earlier_and_broken_takes(Frame& f, Enforced& out);
void last_complete_takes(Frame& f, Enforced& out);

}  // namespace vx_retake::fallback_takes
