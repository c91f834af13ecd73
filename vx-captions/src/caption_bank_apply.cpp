// The word bank over a job's caption words: the longest heard phrase that
// matches at a word replaces the words it covers.

#include <algorithm>

#include "vx_captions/caption_bank.hpp"

namespace vx_jobs::caption_bank {

std::vector<Banked> apply(std::span<const captions::Caption> captions,
                          std::span<const Entry> entries,
                          const std::map<std::uint32_t, std::string>& protected_words,
                          const captions::CaptionStyle& style) {
  auto phrases = entry_words(entries);
  std::ranges::stable_sort(
      phrases, [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  std::vector<std::string> texts;
  texts.reserve(captions.size());
  for (const auto& c : captions) texts.push_back(c.text);
  const auto words = caption_words(texts);

  const auto matches = [&](const std::vector<std::string>& phrase, std::size_t at) {
    if (phrase.size() > captions.size() - at) return false;
    for (std::size_t k = 0; k < phrase.size(); ++k) {
      const auto& w = words[at + k];
      if (w.size() != 1 || w[0] != phrase[k] || protected_words.contains(captions[at + k].word))
        return false;
    }
    return true;
  };

  std::vector<Banked> out;
  for (std::size_t at = 0; at < captions.size();) {
    const auto hit =
        std::ranges::find_if(phrases, [&](const auto& p) { return matches(p.first, at); });
    if (hit == phrases.end()) {
      out.push_back({captions[at], {captions[at].word}, std::nullopt});
      ++at;
      continue;
    }
    const std::size_t n = hit->first.size();
    Banked b{captions[at], {}, hit->second->heard};
    b.caption.text = captions::caption_text(hit->second->shown, style);
    b.caption.end = captions[at + n - 1].end;
    for (std::size_t k = 0; k < n; ++k) b.ids.push_back(captions[at + k].word);
    out.push_back(std::move(b));
    at += n;
  }
  return out;
}

}  // namespace vx_jobs::caption_bank
