// The words a preset emphasises without being asked: per spoken phrase, the
// best-scoring one or two (numbers, long uncommon words, words said slowly,
// words the user taught).

#include <algorithm>

#include "vx_captions/caption_preset_layout.hpp"

namespace vx_jobs::caption_presets {

std::set<std::uint32_t> auto_keywords(
    std::span<const captions::Caption> cues,
    std::span<const vx_core::schema::transcript::Word> words,
    const captions::ClauseEnds& clause_ends,
    const std::map<std::string, std::int64_t, std::less<>>& learned, std::uint32_t rate) {
  const auto sounds = captions::word_sounds(words, rate / 25);
  std::vector<WordSound> heard;
  for (std::size_t k = 0; k < std::min(words.size(), sounds.size()); ++k)
    heard.push_back({words[k].i, words[k].text, sounds[k].first, sounds[k].second});
  const auto paces = word_paces(heard);

  std::set<std::uint32_t> out;
  std::size_t first = 0;
  for (std::size_t k = 0; k < cues.size(); ++k) {
    const auto end = clause_ends.find(cues[k].word);
    const bool last = k + 1 == cues.size() || (end != clause_ends.end() && end->second == 2) ||
                      cues[k].end < cues[k + 1].start;
    if (!last) continue;
    const auto phrase = cues.subspan(first, k + 1 - first);
    auto phrase_paces = paces_of(phrase, paces);
    std::ranges::sort(phrase_paces);
    const double median = phrase_paces.empty() ? 1.0 : phrase_paces[phrase_paces.size() / 2];
    for (std::uint32_t w :
         best_keywords(score_words(phrase, paces, median, learned), phrase.size()))
      out.insert(w);
    first = k + 1;
  }
  return out;
}

}  // namespace vx_jobs::caption_presets
