#pragma once
// Long recordings go to the AI service in overlapping windows of about 1,500
// words that end where the speech breaks: a clip's end, a sentence's end or a
// pause. Recordings of up to 2,500 words go in one window.

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "vx_retake/word_view.hpp"

namespace vx_retake::chunk {

// (start, end) positions, end exclusive; neighbouring windows share 120 words.
std::vector<std::pair<std::size_t, std::size_t>> windows(std::span<const WordView> words);

}  // namespace vx_retake::chunk
