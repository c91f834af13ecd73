#pragma once
// Text helpers over UTF-8 for names and free text the user typed: Unicode
// white space, counting and cutting by character (scalar value, not byte),
// and repairing bytes that are not UTF-8.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vx_jobs::text {

// Unicode White_Space.
bool is_white_space(char32_t c);
// Control characters: U+0000 to U+001F and U+007F to U+009F.
bool is_control(char32_t c);

// White space removed at both ends (or at the start only).
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
// The pieces between runs of white space, empty pieces dropped.
std::vector<std::string_view> split_white(std::string_view s);

// The number of characters; the first `n` characters.
std::size_t char_count(std::string_view s);
std::string_view first_chars(std::string_view s, std::size_t n);

// Calls f(code point) for each character; bytes that are not UTF-8 come as
// U+FFFD, one per byte.
template <class F>
void each_char(std::string_view s, F&& f);

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string to_valid_utf8(std::string_view s);

// One decoded character and its length in bytes (U+FFFD and 1 when the bytes
// at `s` are not UTF-8).
struct Decoded {
  char32_t c;
  std::size_t len;
};
Decoded decode(std::string_view s);

template <class F>
void each_char(std::string_view s, F&& f) {
  while (!s.empty()) {
    auto d = decode(s);
    f(d.c);
    s.remove_prefix(d.len);
  }
}

}  // namespace vx_jobs::text
