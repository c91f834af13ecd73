#pragma once
// The corpus of real clips: the split a speaker's recordings belong to.

#include <cstdint>

namespace vx_jobs::real_corpus {

enum class Split : std::uint8_t { Tune, Heldout };

}  // namespace vx_jobs::real_corpus
