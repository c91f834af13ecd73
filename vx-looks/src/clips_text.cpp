#include "vx_looks/clips_text.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "vx_jobs/caption_text.hpp"
#include "vx_looks/clips.hpp"
#include "vx_jobs/text.hpp"

namespace vx_jobs::clips {

using vx_core::schema::transcript::Word;

namespace text {

namespace {

constexpr std::size_t kClipSentenceWords = 40;

// Words said on the way into a thought.
constexpr std::array<std::string_view, 17> kClipLeadIns = {
    "so",  "um",   "uh",   "er",   "ok",   "umm",   "uhh",    "erm",    "and",
    "but", "yeah", "okay", "well", "like", "right", "anyway", "alright"};
// Words said on the way out of one; "well", "like" and "alright" often end a
// real sentence, so they stay.
constexpr std::array<std::string_view, 14> kClipTrailOffs = {
    "so",  "um",  "uh",  "er",   "ok",   "umm",   "uhh",
    "erm", "and", "but", "yeah", "okay", "right", "anyway"};

std::string clip_compared(const Word& w) {
  return caption_text::lower(vx_jobs::text::word_chars_apostrophe(w.text));
}

template <std::size_t N>
bool clip_drops(const Word& w, const std::array<std::string_view, N>& list) {
  if (w.is_filler) return true;
  const std::string c = clip_compared(w);
  return std::find(list.begin(), list.end(), c) != list.end();
}

}  // namespace

std::vector<Sentence> sentences(std::span<const Word> words) {
  std::vector<Sentence> out;
  const auto texts = word_texts(words);
  std::size_t open = 0;
  for (std::size_t k = 0; k < words.size(); ++k) {
    const bool ends = words[k].punct.find_first_of(".?!") != std::string::npos ||
                      k + 1 - open == kClipSentenceWords || k + 1 == words.size();
    if (!ends) continue;
    Sentence s;
    for (std::size_t m = open; m <= k; ++m) s.text += (m > open ? " " : "") + texts[m];
    s.first = open;
    s.last = k;
    s.start = words[open].start.value;
    s.end = words[k].end.value;
    s.n = static_cast<std::uint32_t>(std::min<std::size_t>(out.size() + 1, UINT32_MAX));
    out.push_back(std::move(s));
    open = k + 1;
  }
  return out;
}

std::pair<std::size_t, std::size_t> trim_ends(std::span<const Word> words, std::size_t first,
                                              std::size_t last) {
  while (first < last && clip_drops(words[first], kClipLeadIns)) ++first;
  for (;;) {
    while (last > first && clip_drops(words[last], kClipTrailOffs)) --last;
    if (last - first + 1 >= 3 && clip_compared(words[last - 1]) == "you" &&
        clip_compared(words[last]) == "know") {
      last -= 2;
      continue;
    }
    return {first, last};
  }
}

}  // namespace text

namespace find {

double span_seconds(std::span<const Word> words, std::span<const text::Sentence> sentences,
                    std::uint32_t rate, std::uint32_t i, std::uint32_t j) {
  if (i == 0 || i > j || j > sentences.size()) return 0;
  const auto& a = sentences[i - 1];
  const auto& b = sentences[j - 1];
  if (a.first > b.last || b.last >= words.size()) return 0;
  const auto [f, l] = text::trim_ends(words, a.first, b.last);
  const double per_second = rate < 2 ? 1 : rate;
  return static_cast<double>(words[l].end.value - words[f].start.value) / per_second;
}

}  // namespace find

}  // namespace vx_jobs::clips
