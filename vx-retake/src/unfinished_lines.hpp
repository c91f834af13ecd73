#pragma once
// The enforcement passes that cut speech never delivered as a line: a line
// that trails off or breaks into a reaction, and a broken opening said again
// at once; and the cut of the reaction after an abandoned take.

#include <span>

#include "enforce_frame.hpp"

namespace vx_retake::fallback_takes {

// Cuts the take reaction at at[k] and the between-takes talk after it, never
// more than 8 entries of `at` from k.
void cut_reaction_after(Frame& f, std::span<const std::size_t> at, std::size_t k);
void unfinished_lines(Frame& f, Enforced& out);
void restarted_openings(Frame& f, Enforced& out);

}  // namespace vx_retake::fallback_takes
