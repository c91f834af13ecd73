#pragma once
// The enforcement pass that puts back whole sentences the rules cut as a
// retake although they are complete, delivered, on the topic of the kept
// speech and never said again.

#include "enforce_frame.hpp"

namespace vx_retake::fallback_takes {

void on_topic_lines(Frame& f, Enforced& out);

}  // namespace vx_retake::fallback_takes
