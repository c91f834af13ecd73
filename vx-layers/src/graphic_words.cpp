#include "vx_layers/graphic_words.hpp"

#include <algorithm>
#include <array>

#include "vx_jobs/caption_text.hpp"
#include "vx_core/utf8.hpp"
#include "vx_jobs/text.hpp"

namespace vx_jobs::graphic_fill {

namespace {

constexpr std::array<std::string_view, 12> kGraphicFillers = {
    "um",  "uh",  "er",   "ah",       "mm",        "erm",
    "hmm", "mhm", "like", "actually", "basically", "literally"};

constexpr std::array<std::string_view, 144> kGraphicStopWords = {
    "a",        "an",         "the",     "and",     "or",      "but",   "so",     "to",
    "of",       "in",         "on",      "at",      "for",     "with",  "by",     "from",
    "as",       "is",         "are",     "was",     "were",    "be",    "been",   "being",
    "am",       "it",         "its",     "it's",    "this",    "that",  "these",  "those",
    "i",        "you",        "he",      "she",     "we",      "they",  "me",     "him",
    "her",      "us",         "them",    "my",      "your",    "his",   "our",    "their",
    "do",       "does",       "did",     "have",    "has",     "had",   "will",   "would",
    "can",      "could",      "should",  "just",    "really",  "very",  "then",   "there",
    "here",     "what",       "when",    "how",     "if",      "not",   "no",     "yes",
    "all",      "about",      "up",      "out",     "get",     "got",   "i'm",    "you're",
    "we're",    "they're",    "don't",   "can't",   "into",    "than",  "also",   "too",
    "now",      "going",      "gonna",   "want",    "like",    "know",  "think",  "right",
    "okay",     "ok",         "well",    "thing",   "things",  "even",  "ever",   "only",
    "still",    "much",       "more",    "some",    "any",     "every", "each",   "something",
    "anything", "everything", "nothing", "yeah",    "because", "while", "before", "after",
    "again",    "over",       "off",     "down",    "which",   "who",   "where",  "why",
    "own",      "same",       "other",   "another", "such",    "wish",  "knew",   "say",
    "said",     "make",       "made",    "way",     "lot",     "let",   "need",   "feel"};

bool graphic_listed(std::span<const std::string_view> list, std::string_view word) {
  return std::ranges::find(list, word) != list.end();
}

}  // namespace

bool is_content_word(std::string_view text) {
  const std::string core = caption_text::lower(trimmed(text));
  return vx_core::utf8::count(core) >= 2 && !graphic_listed(kGraphicFillers, core) &&
         !graphic_listed(kGraphicStopWords, core);
}

std::string fit_words(std::span<const std::string> texts, std::size_t budget) {
  std::string out;
  std::size_t used = 0;
  for (const std::string& t : texts) {
    const std::size_t len = vx_core::utf8::count(t) + (out.empty() ? 0 : 1);
    if (used + len > budget) break;
    if (!out.empty()) out += ' ';
    out += t;
    used += len;
  }
  if (out.empty() && !texts.empty())
    out = texts.front().substr(0, vx_core::utf8::prefix(texts.front(), budget));
  return out;
}

std::vector<std::string> content_texts(std::span<const Word> words) {
  std::vector<std::string> out;
  for (const Word& w : words)
    if (is_content_word(w.text)) out.emplace_back(trimmed(w.text));
  return out;
}

std::vector<IndexedText> content_words(std::span<const Word> words, std::uint64_t first) {
  std::vector<IndexedText> out;
  for (std::size_t i = 0; i < words.size(); ++i)
    if (is_content_word(words[i].text)) out.emplace_back(first + i, trimmed(words[i].text));
  return out;
}

std::vector<numbers::Tok> number_tokens(std::span<const Word> words) {
  std::vector<numbers::Tok> out;
  out.reserve(words.size());
  for (const Word& w : words) out.push_back(numbers::Tok::of(w.text));
  return out;
}

std::vector<std::string> item_phrases(std::span<const WordRange> ranges,
                                      std::span<const Word> words, std::size_t budget) {
  std::vector<std::string> out;
  out.reserve(ranges.size());
  for (const auto& [first, last] : ranges)
    out.push_back(
        text::capitalised(fit_words(content_texts(words.subspan(first, last - first)), budget)));
  return out;
}

}  // namespace vx_jobs::graphic_fill

namespace vx_jobs::graphics {

std::vector<std::pair<std::string, std::string>> default_entries(
    std::span<const DefaultEntry> entries) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const DefaultEntry& e : entries)
    if (!e.text.empty()) out.emplace_back(e.key, e.text);
  return out;
}

}  // namespace vx_jobs::graphics
