#include <algorithm>

#include "vx_retake/fallback_takes.hpp"
#include "vx_retake/rules.hpp"

namespace vx_retake::fallback_takes {

namespace {

using rules::in;

constexpr std::array<std::string_view, 22> kNoClosingWord = {
    "i",     "my",    "we",     "is",     "our",     "its",    "are",  "was",
    "can",   "not",   "your",   "it's",   "they",    "were",   "will", "their",
    "would", "could", "should", "either", "neither", "whether"};

// How many words from the start match under `words_match`.
std::size_t shared_opening(Stretch a, Stretch b) {
  std::size_t p = 0;
  while (p < a.size() && p < b.size() && words_match(a[p], b[p])) ++p;
  return p;
}

// Key words from position `from` on (none when the stretch is shorter).
std::vector<std::string> key_words_from(Stretch words, std::size_t from) {
  return key_words(from < words.size() ? words.subspan(from) : Stretch());
}

}  // namespace

bool words_match(std::string_view x, std::string_view y) {
  if (x == y) return true;
  const auto& shorter = x.size() < y.size() ? x : y;
  const auto& longer = x.size() < y.size() ? y : x;
  return shorter.size() >= 3 && longer.starts_with(shorter);
}

std::size_t matched_words(Stretch a, Stretch b) {
  if (a.empty() || b.empty()) return 0;
  const std::size_t cols = b.size() + 1;
  std::vector<std::size_t> t((a.size() + 1) * cols, 0);
  for (std::size_t r = 1; r <= a.size(); ++r)
    for (std::size_t c = 1; c < cols; ++c)
      t[r * cols + c] = words_match(a[r - 1], b[c - 1])
                            ? t[(r - 1) * cols + c - 1] + 1
                            : std::max(t[(r - 1) * cols + c], t[r * cols + c - 1]);
  return t.back();
}

std::vector<std::string> content_words(Stretch words) {
  std::vector<std::string> out;
  for (const auto& w : words)
    if (!in(STOP_WORDS, w)) out.push_back(w);
  return out;
}

std::vector<std::string> key_words(Stretch words) {
  std::vector<std::string> out;
  for (const auto& w : words)
    if (!in(STOP_WORDS, w) && !in(COMMON_WORDS, w)) out.push_back(w);
  return out;
}

bool shares_key_word(Stretch x, Stretch y) {
  for (const auto& a : x)
    for (const auto& b : y)
      if (words_match(a, b)) return true;
  return false;
}

bool ends_dangling(Stretch words) {
  if (words.empty()) return false;
  const auto& last = words.back();
  if (words.size() >= 2) {
    const auto& before = words[words.size() - 2];
    if ((before == "if" && last == "only") || (before == "not" && last == "only") ||
        (before == "the" && last == "more"))
      return true;
  }
  return in(CONNECTIVES, last) || in(kNoClosingWord, last);
}

bool has_stutter(Stretch w) {
  const std::size_t n = w.size();
  if (n < 2) return false;
  for (std::size_t k = 0; k + 1 < n; ++k)
    if (w[k] == w[k + 1] && !in(rules::EMPHASIS_WORDS, w[k])) return true;
  for (std::size_t k = 0; n >= 4 && k + 3 < n; ++k)
    if (w[k] == w[k + 2] && w[k + 1] == w[k + 3]) return true;
  for (std::size_t k = 0; n >= 6 && k + 5 < n; ++k)
    if (w[k] == w[k + 3] && w[k + 1] == w[k + 4] && w[k + 2] == w[k + 5]) return true;
  for (std::size_t k = 0; k + 1 < n; ++k)
    if (w[k].size() >= 3 && w[k + 1].size() > w[k].size() && w[k + 1].starts_with(w[k]))
      return true;
  return false;
}

bool same_line(Stretch a, Stretch b) {
  if (a.size() < 4 || b.size() < 4) return false;
  if (!words_match(a.front(), b.front())) return false;
  if (matched_words(a, b) < 4) return false;
  const auto ca = content_words(a), cb = content_words(b);
  if (ca.empty()) return false;
  return static_cast<double>(matched_words(ca, cb)) /
             static_cast<double>(std::max(ca.size(), cb.size())) >=
         0.7;
}

bool list_items(Stretch a, Stretch b) {
  if (a.empty() || ends_dangling(a) || has_stutter(a)) return false;
  const std::size_t p = shared_opening(a, b);
  const auto ka = key_words_from(a, p), kb = key_words_from(b, p);
  return p >= 1 && p <= 3 && 3 * p <= 2 * a.size() && !ka.empty() && !kb.empty() &&
         !shares_key_word(ka, kb);
}

bool coordinated(Stretch a, Stretch b) {
  if (a.empty()) return false;
  const auto& last = a.back();
  if (last != "and" && last != "but" && last != "or" && last != "nor") return false;
  const Stretch head = a.first(a.size() - 1);
  const std::size_t p = shared_opening(head, b);
  const auto ka = key_words_from(head, p), kb = key_words_from(b, p);
  return p >= 1 && !ka.empty() && !kb.empty() && !shares_key_word(ka, kb);
}

}  // namespace vx_retake::fallback_takes
