#include "vx_captions/word_text.hpp"

#include <cstddef>
#include <vector>

#include "vx_core/utf8.hpp"

namespace vx_jobs::detail {

namespace {
struct WordChar {
  std::string_view bytes;
  char32_t code;
};

char32_t word_decode(std::string_view s, std::size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  if (n == 1) return p[0];
  char32_t c = p[0] & (0xFF >> (n + 1));
  for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (p[i] & 0x3F);
  return c;
}

// Beyond ASCII, everything but the punctuation and symbol blocks that
// transcripts carry counts as a letter.
bool word_kept(char32_t c, std::string_view also_keep) {
  if (c < 0x80)
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           also_keep.find(static_cast<char>(c)) != std::string_view::npos;
  if (c <= 0xBF || c == 0xD7 || c == 0xF7) return false;  // Latin-1 signs
  if (c >= 0x2000 && c <= 0x206F) return false;           // general punctuation
  if (c >= 0x3000 && c <= 0x303F) return false;           // CJK punctuation
  if (c >= 0xFE30 && c <= 0xFE4F) return false;           // compatibility forms
  if (c >= 0xFF00 && c <= 0xFF0F) return false;           // full-width signs
  return c != 0xFFFD;
}
}  // namespace

std::string bare_word(std::string_view word, std::string_view also_keep) {
  std::vector<WordChar> chars;
  for (std::size_t i = 0; i < word.size();) {
    std::size_t n = vx_core::utf8::sequence(word.substr(i));
    if (n == 0) {
      chars.push_back({word.substr(i, 1), 0xFFFD});
      ++i;
      continue;
    }
    chars.push_back({word.substr(i, n), word_decode(word.substr(i), n)});
    i += n;
  }
  std::size_t first = 0, last = chars.size();
  while (first < last && !word_kept(chars[first].code, also_keep)) ++first;
  while (last > first && !word_kept(chars[last - 1].code, also_keep)) --last;
  std::string out;
  for (std::size_t i = first; i < last; ++i) {
    const char32_t c = chars[i].code;
    if (c >= 'A' && c <= 'Z')
      out.push_back(static_cast<char>(c + 32));
    else if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
      out += std::string{static_cast<char>(0xC3), static_cast<char>(0x80 | ((c + 0x20) & 0x3F))};
    else
      out += chars[i].bytes;
  }
  return out;
}

}  // namespace vx_jobs::detail
