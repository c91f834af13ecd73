#pragma once
// Words as the recognisers deliver them, and the text rules every consumer
// of words shares: the matching key of a word, the split of trailing
// punctuation and the filler list.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vx_transcribe::words {

// One word as a recogniser heard it; times are samples at the source rate.
struct AsrWord {
  std::string text;   // without its trailing punctuation
  std::string punct;  // the trailing punctuation, or empty
  std::optional<std::uint32_t> speaker;
  std::int64_t start = 0;
  std::int64_t end = 0;
  double confidence = 0.0;
  bool is_filler = false;
  friend bool operator==(const AsrWord&, const AsrWord&) = default;
};

// Compared in normalised form only.
inline constexpr std::array<std::string_view, 12> FILLER_WORDS = {
    "uh", "um", "mhm", "mm-mm", "uh-uh", "uh-huh", "nuh-uh", "hmm", "mm", "er", "erm", "ah"};

// The matching key: curly apostrophes made straight; only apostrophes,
// letters and numbers kept, each lower-cased (fully: one character may
// become several); apostrophes at either end removed.
std::string normalize(std::string_view text);

// (head, tail): the word trimmed of white space, and the longest run of
// ASCII punctuation at its end (the percent sign and the apostrophe belong
// to the word).
std::pair<std::string, std::string> split_punct(std::string_view word);

// Whether the text's key is the key of one of FILLER_WORDS.
bool is_filler_word(std::string_view text);

}  // namespace vx_transcribe::words
