#pragma once
// The enforcement passes that put back words cut out of a line the speaker
// finished: an opening the kept rest carries on, the last word of a cut run
// that the line goes on from, and a whole finished line a rule cut part of.

#include "enforce_frame.hpp"

namespace vx_retake::fallback_takes {

// Both lists have two words or more and their first two words match.
bool opening_pair_match(Stretch a, Stretch b);

void carried_openings(Frame& f, Enforced& out);
void last_words_gone_on(Frame& f, Enforced& out);
void whole_finished_lines(Frame& f, Enforced& out);

}  // namespace vx_retake::fallback_takes
