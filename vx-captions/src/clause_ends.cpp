#include <algorithm>
#include <string>
#include <vector>

#include "vx_jobs/caption_text.hpp"
#include "vx_core/utf8.hpp"
#include "vx_captions/captions.hpp"

namespace vx_jobs::captions {

namespace {

// What a sentence or clause may close with and still end it: "end.)",
// "said.”", "word,'".
bool clause_end_closer(char32_t c) {
  return c == U'"' || c == U'\u201D' || c == U'\'' || c == U'\u2019' || c == U')' || c == U']' ||
         c == U'}' || caption_text::is_alphanumeric(c);
}

// The characters of `s`; a byte that is not UTF-8 comes as U+FFFD.
std::vector<char32_t> clause_chars(std::string_view s) {
  std::vector<char32_t> out;
  while (!s.empty()) {
    const auto d = vx_core::utf8::decode(s);
    out.push_back(d.c);
    s.remove_prefix(d.len);
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::uint32_t, std::uint8_t>> clause_end_pairs(
    std::span<const vx_core::schema::transcript::Word> words) {
  std::vector<std::pair<std::uint32_t, std::uint8_t>> out;
  for (const auto& w : words) {
    std::string joined(vx_core::utf8::trim(w.text));
    joined += vx_core::utf8::trim(w.punct);
    const auto chars = clause_chars(joined);
    if (chars.empty() || caption_text::is_alphanumeric(chars.back())) continue;
    auto it = std::find_if_not(chars.rbegin(), chars.rend(), clause_end_closer);
    if (it == chars.rend()) continue;
    switch (*it) {
      case U'.':
      case U'!':
      case U'?':
      case U'\u2026':
        out.emplace_back(w.i, 2);
        break;
      case U',':
      case U':':
      case U';':
      case U'\u2013':
      case U'\u2014':
        out.emplace_back(w.i, 1);
        break;
      default:
        break;
    }
  }
  return out;
}

ClauseEnds clause_ends(std::span<const vx_core::schema::transcript::Word> words) {
  auto pairs = clause_end_pairs(words);
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return ClauseEnds(pairs.begin(), pairs.end());
}

}  // namespace vx_jobs::captions
