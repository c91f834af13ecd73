#include "vx_retake/word_view.hpp"

namespace vx_retake {

std::unordered_map<std::uint32_t, std::size_t> word_positions(std::span<const WordView> words) {
  std::unordered_map<std::uint32_t, std::size_t> out;
  out.reserve(words.size());
  for (std::size_t p = 0; p < words.size(); ++p) out[words[p].i] = p;
  return out;
}

std::map<std::uint32_t, std::vector<VisualKind>> visual_words(std::span<const WordView> words) {
  std::map<std::uint32_t, std::vector<VisualKind>> out;
  for (const auto& w : words)
    if (!w.visual.empty()) out[w.i] = w.visual;
  return out;
}

}  // namespace vx_retake
