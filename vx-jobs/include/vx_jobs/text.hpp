#pragma once
// Text helpers over UTF-8 for names and free text the user typed: Unicode
// white space, counting and cutting by character (scalar value, not byte),
// and repairing bytes that are not UTF-8. The UTF-8 reading itself is
// vx_core::utf8's; this module adds what only names and free text need.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/utf8.hpp"

namespace vx_jobs::text {

// Unicode White_Space; white space removed at both ends (or at the start
// only).
using vx_core::utf8::is_white_space;
using vx_core::utf8::trim;
using vx_core::utf8::trim_start;
// One decoded character and its length in bytes (U+FFFD and 1 when the bytes
// at `s` are not UTF-8).
using vx_core::utf8::decode;
using vx_core::utf8::Decoded;

// Control characters: U+0000 to U+001F and U+007F to U+009F.
bool is_control(char32_t c);

// The pieces between runs of white space, empty pieces dropped.
std::vector<std::string_view> split_white(std::string_view s);

// The number of characters; the first `n` characters.
std::size_t char_count(std::string_view s);
std::string_view first_chars(std::string_view s, std::size_t n);

// Calls f(code point) for each character; bytes that are not UTF-8 come as
// U+FFFD, one per byte.
template <class F>
void each_char(std::string_view s, F&& f) {
  while (!s.empty()) {
    auto d = decode(s);
    f(d.c);
    s.remove_prefix(d.len);
  }
}

// The text with every byte that is not part of a UTF-8 character replaced by
// U+FFFD.
std::string to_valid_utf8(std::string_view s);

// The filters every module compares words through: the characters kept, in
// order and unchanged. Letters and digits are Unicode's (any script), the
// extra characters ASCII; `digits_only` keeps the ASCII digits alone.
std::string word_chars(std::string_view s);
std::string word_chars_apostrophe(std::string_view s);  // also "'"
std::string word_chars_money(std::string_view s);       // also "%", "$" and "'"
std::string digits_only(std::string_view s);

// The first character in its full upper case ("ß" gives "SS"), the rest as
// it is.
std::string capitalised(std::string_view s);

}  // namespace vx_jobs::text
