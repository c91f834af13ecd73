#pragma once
// UTF-8 text: checking and decoding characters, repairing, counting and
// cutting by characters, and Unicode white space at the ends.
//
// Well-formed means what Unicode allows: the shortest form only, no
// surrogates (U+D800 to U+DFFF), nothing above U+10FFFF. Plain functions
// without <expected>, so that the record reader's core, which uses them,
// also builds with the fuzzing compiler.

#include <cstddef>
#include <string>
#include <string_view>

namespace vx_core::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// A byte that continues a character rather than starting one.
inline bool is_continuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// The length (1 to 4) of the well-formed character at the front of `s`, or 0
// when there is none there. On 0, `*stop` (when given) is the index of the
// first byte that does not fit: 0 for a byte that cannot start a character,
// s.size() when the text ends inside one. Empty text: 0 and stop 0.
inline std::size_t sequence(std::string_view s, std::size_t* stop = nullptr) {
  auto fail = [&](std::size_t at) {
    if (stop) *stop = at;
    return std::size_t{0};
  };
  if (s.empty()) return fail(0);
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  unsigned c = p[0];
  if (c < 0x80) return 1;
  std::size_t n;
  unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF)
    n = 2;
  else if (c == 0xE0)
    n = 3, lo = 0xA0;
  else if (c == 0xED)
    n = 3, hi = 0x9F;
  else if (c >= 0xE1 && c <= 0xEF)
    n = 3;
  else if (c == 0xF0)
    n = 4, lo = 0x90;
  else if (c == 0xF4)
    n = 4, hi = 0x8F;
  else if (c >= 0xF1 && c <= 0xF3)
    n = 4;
  else
    return fail(0);
  for (std::size_t i = 1; i < n; ++i) {
    if (i == s.size()) return fail(i);
    unsigned b = p[i];
    if (i == 1 ? b < lo || b > hi : !is_continuation(static_cast<unsigned char>(b))) return fail(i);
  }
  return n;
}

// True when every byte belongs to a well-formed character.
bool valid(std::string_view s);

// One character and its length in bytes: U+FFFD and 1 when the bytes at the
// front of `s` are not a well-formed character. `s` is not empty.
struct Decoded {
  char32_t c;
  std::size_t len;
};
Decoded decode(std::string_view s);

// Appends the encoding of a Unicode scalar value.
void append(std::string& out, char32_t c);

// The text with what is not well-formed replaced by U+FFFD: one for each
// byte, or one for each maximal piece that could have begun a character (as
// most decoders show it).
enum class Repair { EachByte, EachPiece };
std::string repaired(std::string_view s, Repair how);

// The number of characters (a byte that is not part of one counts as one),
// and the length in bytes of the first `n` of them.
std::size_t count(std::string_view s);
std::size_t prefix(std::string_view s, std::size_t n);

// Unicode White_Space, and text without it at both ends (or at the start
// only). Bytes that are not well-formed are not white space.
bool is_white_space(char32_t c);
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);

}  // namespace vx_core::utf8
