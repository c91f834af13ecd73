#include "vx_transcribe/words.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace vx_transcribe::words {
namespace {

// Code points of UTF-8 text; a malformed sequence reads as U+FFFD.
template <class F>
void each_char(std::string_view s, F f) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  int32_t i = 0;
  while (i < n) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    f(c < 0 ? 0xFFFD : c);
  }
}

void append_utf8(std::string& out, UChar32 c) {
  char buf[U8_MAX_LENGTH];
  int32_t len = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buf), len, U8_MAX_LENGTH, c, error);
  if (!error) out.append(buf, static_cast<std::size_t>(len));
}

// The full lower-case mapping of one character, on its own (no context).
void append_lower(std::string& out, UChar32 c) {
  UChar in[2];
  int32_t in_len = 0;
  U16_APPEND_UNSAFE(in, in_len, c);
  UChar lower[8];
  UErrorCode status = U_ZERO_ERROR;
  int32_t len = u_strToLower(lower, 8, in, in_len, "", &status);
  if (U_FAILURE(status)) {
    append_utf8(out, u_tolower(c));
    return;
  }
  for (int32_t i = 0; i < len;) {
    UChar32 m;
    U16_NEXT(lower, i, len, m);
    append_utf8(out, m);
  }
}

bool kept(UChar32 c) {
  if (c == '\'') return true;
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  auto t = u_charType(c);
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

bool ascii_punct(unsigned char c) {
  bool punct = (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
               (c >= 0x7B && c <= 0x7E);
  return punct && c != '%' && c != '\'';
}

// The byte length of the leading (or, with `back`, trailing) white space.
std::size_t white_space(std::string_view s, bool back) {
  std::size_t taken = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  auto n = static_cast<int32_t>(s.size());
  int32_t i = back ? n : 0;
  while (back ? i > 0 : i < n) {
    UChar32 c;
    int32_t before = i;
    if (back)
      U8_PREV(p, 0, i, c);
    else
      U8_NEXT(p, i, n, c);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) break;
    taken += static_cast<std::size_t>(back ? before - i : i - before);
  }
  return taken;
}

}  // namespace

std::string normalize(std::string_view text) {
  std::string out;
  each_char(text, [&](UChar32 c) {
    if (c == 0x2018 || c == 0x2019) c = '\'';
    if (kept(c)) append_lower(out, c);
  });
  std::size_t a = out.find_first_not_of('\'');
  if (a == std::string::npos) return {};
  std::size_t b = out.find_last_not_of('\'');
  return out.substr(a, b - a + 1);
}

std::pair<std::string, std::string> split_punct(std::string_view word) {
  word.remove_prefix(white_space(word, false));
  word.remove_suffix(white_space(word, true));
  std::size_t cut = word.size();
  while (cut > 0 && ascii_punct(static_cast<unsigned char>(word[cut - 1]))) --cut;
  return {std::string(word.substr(0, cut)), std::string(word.substr(cut))};
}

bool is_filler_word(std::string_view text) {
  const std::string key = normalize(text);
  for (auto f : FILLER_WORDS)
    if (normalize(f) == key) return true;
  return false;
}

}  // namespace vx_transcribe::words
