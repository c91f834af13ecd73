#include <algorithm>
#include <array>

#include "rule_work.hpp"

#include "vx_retake/fallback_takes.hpp"

namespace vx_retake::rules::passes {

namespace {

constexpr double kLookBackS = 20.0;
constexpr std::uint32_t kBreakPauseMs = 400;
constexpr std::uint32_t kSentenceBreakMs = 500;
constexpr std::size_t kDoubledBelow = 6;
constexpr std::size_t kAhead = 12;
constexpr std::size_t kAround = 40;
constexpr std::size_t kOpening = 6;
constexpr double kSimilar = 0.6;

struct Correlative {
  std::array<std::string_view, 2> opener;
  std::size_t opener_size;
  std::array<std::string_view, 2> closer;
  std::size_t closer_size;
};
constexpr std::array<Correlative, 6> CORRELATIVE_PAIRS = {
    {{{"not", "only"}, 2, {"but"}, 1},
     {{"either"}, 1, {"or"}, 1},
     {{"neither"}, 1, {"nor"}, 1},
     {{"both"}, 1, {"and"}, 1},
     {{"whether"}, 1, {"or"}, 1},
     {{"the", "more"}, 2, {"the", "more"}, 2}}};

bool text_ends_sentence(std::string_view text) {
  return text.ends_with('.') || text.ends_with('!') || text.ends_with('?');
}

bool conjunction(std::string_view t) {
  return t == "or" || t == "and" || t == "but";
}

// The words of the phrase begin at position p of the tokens.
template <std::size_t N>
bool phrase_at(const std::vector<std::string>& t, std::size_t p,
               const std::array<std::string_view, N>& words, std::size_t size) {
  if (p + size > t.size()) return false;
  for (std::size_t k = 0; k < size; ++k)
    if (t[p + k] != words[k]) return false;
  return true;
}

std::vector<std::string> content_tokens(const RuleWork& w, std::size_t from, std::size_t to) {
  std::vector<std::string> out;
  for (std::size_t k = from; k < to; ++k)
    if (!w.filler[k]) out.push_back(w.token[k]);
  return out;
}

std::size_t leading_equal(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::size_t p = 0;
  while (p < a.size() && p < b.size() && a[p] == b[p]) ++p;
  return p;
}

std::vector<std::string> first_of(const std::vector<std::string>& v, std::size_t n) {
  return {v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size()))};
}

std::vector<std::size_t> sentence_start_list(const RuleWork& w) {
  std::vector<std::size_t> s;
  for (std::size_t k = 0; k < w.size(); ++k)
    if (w.sentence_start[k]) s.push_back(k);
  return s;
}

}  // namespace

bool correlative_pair(const std::vector<std::string>& t, std::size_t a, std::size_t b) {
  if (a >= b || b >= t.size()) return false;
  for (const auto& pair : CORRELATIVE_PAIRS) {
    bool opened = false;
    for (std::size_t p = a; p < b && !opened; ++p)
      opened = phrase_at(t, p, pair.opener, pair.opener_size);
    if (!opened) continue;
    for (std::size_t p = b; p < std::min(t.size(), b + kAhead); ++p)
      if (phrase_at(t, p, pair.closer, pair.closer_size)) return true;
  }
  return false;
}

bool parallel_starts(std::span<const WordView> words, const std::vector<std::string>& t,
                     const std::vector<bool>& starts, std::size_t a, std::size_t s, std::size_t m) {
  if (s == 0 || s >= t.size()) return false;
  const auto& before = words[s - 1].text;
  const bool joined = before.ends_with(',') || before.ends_with('.') || before.ends_with(';') ||
                      conjunction(t[s]) || t[s - 1] == "or" || t[s - 1] == "and";
  if (!joined) return false;
  const std::size_t size = std::min({m, std::size_t{2}, t.size() - s});
  std::size_t count = 0;
  for (std::size_t i = a > kAround ? a - kAround : 0; i < std::min(t.size(), s + kAround); ++i) {
    const bool begins = starts[i] || (i > 0 && starts[i - 1] && conjunction(t[i - 1]));
    if (!begins || i + size > t.size()) continue;
    if (std::equal(t.begin() + static_cast<std::ptrdiff_t>(s),
                   t.begin() + static_cast<std::ptrdiff_t>(s + size),
                   t.begin() + static_cast<std::ptrdiff_t>(i)))
      ++count;
  }
  return count >= 3;
}

bool clause_list(std::span<const WordView> words, const std::vector<std::string>& t, std::size_t a,
                 std::size_t s) {
  if (s == 0 || s >= t.size()) return false;
  const auto& before = words[s - 1].text;
  if (!before.ends_with(',') && !before.ends_with(';')) return false;
  std::size_t g = t.size();
  for (std::size_t k = s; k < t.size(); ++k) {
    const auto& text = words[k].text;
    if (text.ends_with(';') || text.ends_with(',') || text_ends_sentence(text)) {
      g = k + 1;
      break;
    }
  }
  const Stretch all(t);
  return fallback_takes::list_items(all.subspan(a, s - a), all.subspan(s, g - s));
}

void repeated_phrases(RuleWork& w) {
  const std::size_t n = w.size();
  if (n < 2) return;
  const auto& t = w.token;
  const auto starts = sentence_start_list(w);
  for (std::size_t b = 1; b < n; ++b) {
    if (!w.phrase_start[b] || w.label[b] != Label::Content) continue;
    for (std::size_t a = b; a-- > 0;) {
      if (w.words[b].start_s - w.words[a].start_s > kLookBackS) break;
      if (!w.phrase_start[a] || w.filler[a] || w.label[a] != Label::Content) continue;
      std::size_t m = 0;
      while (m < b - a && b + m < n && t[a + m] == t[b + m] && !w.filler[a + m]) ++m;
      if (m == 0) continue;
      if (w.words[a + m - 1].pause_after_ms < kBreakPauseMs && m == 1 &&
          !(a + m < n && w.filler[a + m]))
        continue;
      bool ended = false;
      for (std::size_t k = a; k + 1 < b && !ended; ++k) ended = text_ends_sentence(w.words[k].text);
      if (ended) continue;
      if (text_ends_sentence(w.words[b - 1].text)) {
        const auto next = std::upper_bound(starts.begin(), starts.end(), b);
        const std::size_t e = next == starts.end() ? n : *next;
        if (!repeats(content_tokens(w, a, b), content_tokens(w, b, e))) continue;
      }
      bool doubled = b - a < kDoubledBelow && b + (b - a) <= n;
      for (std::size_t k = 0; doubled && k < b - a; ++k) doubled = t[a + k] == t[b + k];
      if (!doubled && correlative_pair(t, a, b)) continue;
      if (parallel_starts(w.words, t, w.phrase_start, a, b, m)) continue;
      const Stretch all(t);
      if (fallback_takes::coordinated(all.subspan(a, b - a),
                                      all.subspan(b, std::min(n, b + kAhead) - b)))
        continue;
      if (clause_list(w.words, t, a, b)) continue;
      w.set(a, b, Label::Retake);
      break;
    }
  }
}

void repeated_sentences(RuleWork& w) {
  const std::size_t n = w.size();
  const auto s = sentence_start_list(w);
  if (s.size() < 2) return;
  for (std::size_t k = 0; k + 1 < s.size(); ++k) {
    const std::size_t s1 = s[k], s2 = s[k + 1];
    const std::size_t e = k + 2 < s.size() ? s[k + 2] : n;
    const auto a6 = content_tokens(w, s1, std::min(s1 + kOpening, s2));
    const auto b6 = content_tokens(w, s2, std::min(s2 + kOpening, e));
    if (w.words[s2 - 1].pause_after_ms < kSentenceBreakMs || a6.size() < 3 ||
        word_similarity(a6, b6) < kSimilar)
      continue;
    if (text_ends_sentence(w.words[s2 - 1].text) &&
        !repeats(content_tokens(w, s1, s2), content_tokens(w, s2, e)))
      continue;
    const std::size_t p = leading_equal(a6, b6);
    if (correlative_pair(w.token, s1, s2) ||
        parallel_starts(w.words, w.token, w.phrase_start, s1, s2, std::max<std::size_t>(p, 1)) ||
        clause_list(w.words, w.token, s1, s2))
      continue;
    w.set(s1, s2, Label::Retake);
  }
}

void abandoned_lines(RuleWork& w) {
  const std::size_t n = w.size();
  const auto starts = sentence_start_list(w);
  auto sentence_end = [&](std::size_t k) { return k + 1 < starts.size() ? starts[k + 1] : n; };
  auto cue_sentence = [&](std::size_t k) {
    const auto words = w.tokens(starts[k], sentence_end(k));
    if (words.empty() || !in(CUE_OPENERS, words.front())) return false;
    bool strong = false;
    for (const auto& t : words) {
      if (!in(REACTION_WORDS, t) && !in(HESITATIONS, t)) return false;
      strong = strong || in(STRONG_CUE_WORDS, t);
    }
    return strong;
  };
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t s = starts[k], t = sentence_end(k);
    if (w.label[s] != Label::Content || is_cue_stretch(w.tokens(s, t))) continue;
    std::size_t c = t;
    for (std::size_t p = s + 1; p < t; ++p)
      if (is_cue_stretch(w.tokens(p, t))) {
        c = p;
        break;
      }
    bool cue = c < t;
    std::size_t j = k + 1;
    while (j < starts.size() && cue_sentence(j)) {
      cue = true;
      ++j;
    }
    if (j >= starts.size() || !cue) continue;
    const std::size_t d = starts[j], f = sentence_end(j);
    if (w.words[d].start_s - w.words[s].start_s > kLookBackS) continue;
    const auto a = content_tokens(w, s, c);
    const auto b = content_tokens(w, d, f);
    const bool matches = leading_equal(a, b) >= 2 ||
                         (a.size() >= 2 && word_similarity(first_of(a, kOpening),
                                                           first_of(b, kOpening)) >= kSimilar);
    if (!matches || correlative_pair(w.token, s, d)) continue;
    w.set(s, c, Label::Retake);
    w.set(c, d, Label::Reaction);
  }
}

}  // namespace vx_retake::rules::passes
