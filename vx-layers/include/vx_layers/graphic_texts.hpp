#pragma once
// The small steps on spoken words and slot texts that filling a graphic's
// slots and keeping its drawn clip current are made of.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/schema/transcript.hpp"

namespace vx_jobs::graphic_fill {

using Word = vx_core::schema::transcript::Word;
// A word's position in the job's word list with its trimmed text.
using IndexedText = std::pair<std::uint64_t, std::string>;
// The words [first, last) of one spoken list item.
using WordRange = std::pair<std::size_t, std::size_t>;

// The text without what is neither a letter, a digit, ', $ nor % at its
// ends: "—hello," is "hello", "50%." is "50%".
std::string_view trimmed(std::string_view text);
// The trimmed texts, the empty ones left out.
std::vector<std::string> word_texts(std::span<const Word> words);
// The texts without white space at their ends, the empty ones left out.
std::vector<std::string> spoken_texts(std::span<const Word> words);
// One lower-case trimmed text per word, empty ones kept so that positions
// stay those of the words.
std::vector<std::string> match_texts(std::span<const Word> words);
// The texts of the last n, nearest first; in_spoken_order turns them round.
std::vector<std::string> texts_before(std::span<const IndexedText> before, std::size_t n);
std::vector<std::string> in_spoken_order(std::vector<std::string> nearest_first);
// The texts of the first n.
std::vector<std::string> texts_after(std::span<const IndexedText> after, std::size_t n);
// Copies of the words at the listed positions, in list order.
std::vector<Word> words_at_indices(std::span<const IndexedText> at, std::span<const Word> words);
std::vector<Word> first_words_at_indices(std::span<const IndexedText> at,
                                         std::span<const Word> words, std::size_t n);
// The start of each range's first word, in samples.
std::vector<std::int64_t> item_starts(std::span<const WordRange> ranges,
                                      std::span<const Word> words);
// Copies of the words that overlap [start, start + len); touching is not
// overlapping.
std::vector<Word> words_overlapping(std::span<const Word> words, std::int64_t start,
                                    std::int64_t len);
// The characters each of k list items may take out of the slot's limit
// (90 when the template sets none): limit / k - 3, 0 below 3, never under 8.
std::size_t item_budget(std::size_t limit, std::size_t k);

}  // namespace vx_jobs::graphic_fill

namespace vx_jobs::graphics {

// One fingerprint per picture file a graphic clip shows (the slots "logo…"
// and "image", each value split at " | "): the path with the file's size
// and modification time, so that replacing the file makes the clip stale.
// A file that cannot be read gives "-" in their place.
std::vector<std::string> source_fingerprints(const std::map<std::string, std::string>& slots);

}  // namespace vx_jobs::graphics
