#include "redact/prefilter.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vx_core::redact::detail {
namespace {

constexpr bool is_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr std::uint8_t kAlnum = 1, kValue = 2, kHex = 4;
constexpr auto kClasses = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    char ch = static_cast<char>(c);
    t[c] = (is_ascii_alnum(ch) ? kAlnum : 0) | (is_value_char(ch) ? kValue : 0) |
           (is_hex_digit(ch) ? kHex : 0);
  }
  return t;
}();

std::uint8_t class_of(char c) {
  return kClasses[static_cast<unsigned char>(c)];
}

// The start of the first run of at least `len` characters of the class
// `mask` at or after `from`, or npos. Probes the last byte of each window
// that could hold such a run and skips the whole window when that byte is
// outside the class, so a text of short words costs about one probe per
// `len` bytes; no byte is read more than twice.
std::size_t find_run(std::string_view text, std::size_t from, std::size_t len, std::uint8_t mask) {
  while (from + len <= text.size()) {
    std::size_t last = from + len - 1;
    if (!(class_of(text[last]) & mask)) {
      from = last + 1;
      continue;
    }
    std::size_t start = last;
    while (start > from && (class_of(text[start - 1]) & mask)) --start;
    // `from` always follows a byte outside the class, so the run starts here.
    if (start == from) return from;
    from = start;
  }
  return std::string_view::npos;
}

// Whether the word occurs in the text in any ASCII letter case, looked for
// at each place of its letter at `anchor` (a lowercase letter).
bool holds_word(std::string_view text, std::string_view word, std::size_t anchor) {
  for (char letter : {word[anchor], static_cast<char>(word[anchor] - 'a' + 'A')}) {
    for (auto at = text.find(letter, anchor); at != text.npos; at = text.find(letter, at + 1)) {
      auto start = at - anchor;
      if (text.size() - start < word.size()) break;
      std::size_t k = 0;
      while (k < word.size() && ascii_lower(text[start + k]) == word[k]) ++k;
      if (k == word.size()) return true;
    }
  }
  return false;
}

bool has_case_folding_letter(std::string_view text) {
  return text.find("\u212a") != text.npos || text.find("\u017f") != text.npos;
}

}  // namespace

bool has_ascii_alnum(std::string_view text) {
  return std::any_of(text.begin(), text.end(), is_ascii_alnum);
}

bool has_value_run(std::string_view text, std::size_t len) {
  return find_run(text, 0, len, kValue) != std::string_view::npos;
}

bool has_hex_run_of_40(std::string_view text) {
  std::size_t from = 0;
  while ((from = find_run(text, from, 40, kHex)) != std::string_view::npos) {
    std::size_t end = from + 40;
    while (end < text.size() && (class_of(text[end]) & kHex)) ++end;
    if (end - from == 40) return true;
    from = end;
  }
  return false;
}

unsigned marker_words(std::string_view text) {
  // Each word is spotted by one of its rarer letters, so that most bytes of
  // a text miss the table; only those places are compared in full.
  struct Word {
    std::string_view text;
    std::size_t anchor;
  };
  static constexpr std::array<Word, 6> kWords = {
      {{"token", 2}, {"bearer", 0}, {"key", 0}, {"authorization", 9}, {"secret", 2}, {"passw", 4}}};
  static constexpr auto kAnchors = [] {
    std::array<std::uint8_t, 256> t{};
    for (std::size_t i = 0; i < kWords.size(); ++i) {
      char c = kWords[i].text[kWords[i].anchor];
      t[static_cast<unsigned char>(c)] |= 1u << i;
      t[static_cast<unsigned char>(c - 'a' + 'A')] |= 1u << i;
    }
    return t;
  }();
  if (has_case_folding_letter(text)) return kAllMarkers;
  unsigned found = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned candidates = kAnchors[static_cast<unsigned char>(text[i])] & ~found;
    for (std::size_t w = 0; candidates; ++w, candidates >>= 1) {
      if (!(candidates & 1) || i < kWords[w].anchor) continue;
      auto start = i - kWords[w].anchor;
      auto word = kWords[w].text;
      if (text.size() - start < word.size()) continue;
      std::size_t k = 0;
      while (k < word.size() && ascii_lower(text[start + k]) == word[k]) ++k;
      if (k == word.size()) found |= 1u << w;
    }
  }
  return found;
}

unsigned short_value_markers(std::string_view text) {
  if (has_case_folding_letter(text)) return kPassword | kAuthorization;
  unsigned found = 0;
  if (holds_word(text, "passw", 4)) found |= kPassword;
  if (holds_word(text, "authorization", 9)) found |= kAuthorization;
  return found;
}

}  // namespace vx_core::redact::detail
