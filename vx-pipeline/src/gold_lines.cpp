// The lines of a transcript as an editor reads it: the words from one
// sentence end, change of speaker or recording, or long pause to the next.

#include "vx_captions/captions.hpp"
#include "vx_pipeline/gold.hpp"

namespace vx_jobs::gold {

namespace {
constexpr std::uint32_t kLinePauseMs = 1000;
constexpr std::uint8_t kSentenceEnd = 2;
}  // namespace

std::vector<std::vector<std::uint32_t>> lines(
    std::span<const vx_core::schema::transcript::Word> words,
    std::span<const vx_retake::WordView> views) {
  const auto ends = captions::clause_ends(words);
  std::vector<std::vector<std::uint32_t>> out;
  for (std::size_t k = 0; k < views.size(); ++k) {
    const auto& w = views[k];
    if (out.empty()) out.emplace_back();
    out.back().push_back(w.i);
    if (k + 1 == views.size()) break;
    const auto& next = views[k + 1];
    const auto end = ends.find(w.i);
    if ((end != ends.end() && end->second >= kSentenceEnd) || w.pause_after_ms >= kLinePauseMs ||
        next.speaker != w.speaker || next.clip != w.clip)
      out.emplace_back();
  }
  return out;
}

}  // namespace vx_jobs::gold
