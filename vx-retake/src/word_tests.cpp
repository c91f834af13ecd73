#include <algorithm>
#include <vector>

#include "vx_retake/rules.hpp"

namespace vx_retake::rules {

bool is_reaction_word(std::string_view word) {
  return in(REACTION_WORDS, word) || in(INTERJECTIONS, word);
}

bool is_reaction_stretch(Stretch words) {
  if (words.empty()) return false;
  if (!std::all_of(words.begin(), words.end(), [](const auto& w) { return is_reaction_word(w); }))
    return false;
  return std::any_of(words.begin(), words.end(),
                     [](const auto& w) { return in(STRONG_REACTION_WORDS, w); });
}

bool is_cue_stretch(Stretch words) {
  if (words.empty() || !in(CUE_OPENERS, words.front())) return false;
  if (!std::all_of(words.begin(), words.end(),
                   [](const auto& w) { return in(REACTION_WORDS, w) || in(HESITATIONS, w); }))
    return false;
  return std::any_of(words.begin(), words.end(),
                     [](const auto& w) { return in(STRONG_CUE_WORDS, w); });
}

bool repeats(Stretch earlier, Stretch later) {
  if (earlier.size() < 2 || later.empty()) return false;
  if (std::find(later.begin(), later.end(), earlier.back()) == later.end()) return false;
  const std::size_t cols = later.size() + 1;
  std::vector<std::size_t> t((earlier.size() + 1) * cols, 0);
  for (std::size_t r = 1; r <= earlier.size(); ++r)
    for (std::size_t c = 1; c < cols; ++c)
      t[r * cols + c] = earlier[r - 1] == later[c - 1]
                            ? t[(r - 1) * cols + c - 1] + 1
                            : std::max(t[(r - 1) * cols + c], t[r * cols + c - 1]);
  return t.back() + 1 >= earlier.size();
}

double word_similarity(Stretch a, Stretch b) {
  if (a.empty() && b.empty()) return 1.0;
  const std::size_t cols = b.size() + 1;
  std::vector<std::size_t> t((a.size() + 1) * cols, 0);
  for (std::size_t c = 0; c < cols; ++c) t[c] = c;
  for (std::size_t r = 1; r <= a.size(); ++r) {
    t[r * cols] = r;
    for (std::size_t c = 1; c < cols; ++c)
      t[r * cols + c] = std::min({t[(r - 1) * cols + c] + 1, t[r * cols + c - 1] + 1,
                                  t[(r - 1) * cols + c - 1] + (a[r - 1] == b[c - 1] ? 0 : 1)});
  }
  return 1.0 - static_cast<double>(t.back()) / static_cast<double>(std::max(a.size(), b.size()));
}

}  // namespace vx_retake::rules
