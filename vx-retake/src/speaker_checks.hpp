#pragma once
// The enforcement passes about who said a word and how: only hesitation
// sounds stay cut as fillers, only the main speaker stays, quiet asides and
// muttered fragments are cut. Each adds its change lines and the stretches a
// person should check.

#include <array>
#include <string_view>

#include "enforce_frame.hpp"

namespace vx_retake::fallback_takes {

inline constexpr std::array<std::string_view, 16> HESITATION_SOUNDS = {
    "um",  "uh",  "er",  "ah",  "hm",  "mm",  "eh",  "umm",
    "uhm", "uhh", "erm", "err", "ahh", "hmm", "mmm", "mhm"};

void hesitation_fillers(Frame& f, Enforced& out);
void other_speakers(Frame& f, Enforced& out);
void quiet_asides(Frame& f, Enforced& out);
void muttered_fragments(Frame& f, Enforced& out);

}  // namespace vx_retake::fallback_takes
