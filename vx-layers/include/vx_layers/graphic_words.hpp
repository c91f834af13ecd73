#pragma once
// Which spoken words carry meaning, and the short texts a graphic's slots
// are written from: content words, number tokens, the phrase of each list
// item, and the default slot texts of a template.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_layers/graphic_texts.hpp"
#include "vx_jobs/numbers.hpp"

namespace vx_jobs::graphic_fill {

// False for words of one character, hesitations and the common words that
// say nothing on their own ("the", "really", "gonna", …); the text is
// compared trimmed and lower-cased, a curly apostrophe left as it is.
bool is_content_word(std::string_view text);
// The texts joined with single spaces while the whole stays within the
// budget (in characters); the first text cut to the budget when not even it
// fits.
std::string fit_words(std::span<const std::string> texts, std::size_t budget);

// The trimmed texts of the content words.
std::vector<std::string> content_texts(std::span<const Word> words);
// The content words with their positions in the job's word list, the first
// of `words` being at `first`.
std::vector<IndexedText> content_words(std::span<const Word> words, std::uint64_t first);
// One token per word, for reading spoken numbers as digits.
std::vector<numbers::Tok> number_tokens(std::span<const Word> words);
// Per range, its content words fitted to the budget with the first
// character upper-cased.
std::vector<std::string> item_phrases(std::span<const WordRange> ranges,
                                      std::span<const Word> words, std::size_t budget);

}  // namespace vx_jobs::graphic_fill

namespace vx_jobs::graphics {

// One slot of a template with the text it shows before anything is filled.
struct DefaultEntry {
  std::string key;
  std::string text;
  friend bool operator==(const DefaultEntry&, const DefaultEntry&) = default;
};

// (key, text) of the entries that have a default text, in entry order.
std::vector<std::pair<std::string, std::string>> default_entries(
    std::span<const DefaultEntry> entries);

}  // namespace vx_jobs::graphics
