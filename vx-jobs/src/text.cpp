#include "vx_jobs/text.hpp"

namespace vx_jobs::text {

Decoded decode(std::string_view s) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const Decoded bad{0xFFFD, 1};
  unsigned char c0 = b(0);
  if (c0 < 0x80) return {c0, 1};
  std::size_t len;
  char32_t cp;
  char32_t min;
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    len = 2, cp = c0 & 0x1F, min = 0x80;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    len = 3, cp = c0 & 0x0F, min = 0x800;
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    len = 4, cp = c0 & 0x07, min = 0x10000;
  } else {
    return bad;
  }
  if (s.size() < len) return bad;
  for (std::size_t i = 1; i < len; ++i) {
    if ((b(i) & 0xC0) != 0x80) return bad;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return bad;
  return {cp, len};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

std::string_view trim_start(std::string_view s) {
  while (!s.empty()) {
    auto d = decode(s);
    if (!is_white_space(d.c)) break;
    s.remove_prefix(d.len);
  }
  return s;
}

std::string_view trim(std::string_view s) {
  s = trim_start(s);
  // Walk forward and remember where the last non-white character ends, so
  // that multi-byte characters are never split.
  std::size_t end = 0, at = 0;
  while (at < s.size()) {
    auto d = decode(s.substr(at));
    at += d.len;
    if (!is_white_space(d.c)) end = at;
  }
  return s.substr(0, end);
}

std::vector<std::string_view> split_white(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t at = 0, start = std::string_view::npos;
  while (at < s.size()) {
    auto d = decode(s.substr(at));
    bool white = is_white_space(d.c);
    if (white && start != std::string_view::npos) {
      out.push_back(s.substr(start, at - start));
      start = std::string_view::npos;
    } else if (!white && start == std::string_view::npos) {
      start = at;
    }
    at += d.len;
  }
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  each_char(s, [&](char32_t) { ++n; });
  return n;
}

std::string_view first_chars(std::string_view s, std::size_t n) {
  std::size_t at = 0;
  for (; n > 0 && at < s.size(); --n) at += decode(s.substr(at)).len;
  return s.substr(0, at);
}

std::string to_valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    auto d = decode(s);
    if (d.c == 0xFFFD && d.len == 1 && static_cast<unsigned char>(s[0]) >= 0x80)
      out += "\xEF\xBF\xBD";
    else
      out.append(s.substr(0, d.len));
    s.remove_prefix(d.len);
  }
  return out;
}

}  // namespace vx_jobs::text
