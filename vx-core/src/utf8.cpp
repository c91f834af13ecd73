#include "vx_core/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace vx_core::utf8 {

bool valid(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // Most text is ASCII: step over it eight bytes at a time.
    if (s.size() - i >= 8) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      if ((w & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    std::size_t n = sequence(s.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}

Decoded decode(std::string_view s) {
  std::size_t n = sequence(s);
  if (n == 0) return {kReplacement, 1};
  auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
  switch (n) {
    case 1:
      return {b(0), 1};
    case 2:
      return {((b(0) & 0x1F) << 6) | (b(1) & 0x3F), 2};
    case 3:
      return {((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F), 3};
    default:
      return {((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F),
              4};
  }
}

void append(std::string& out, char32_t c) {
  auto byte = [](char32_t v) { return static_cast<char>(v); };
  if (c < 0x80) {
    out += byte(c);
  } else if (c < 0x800) {
    out += byte(0xC0 | (c >> 6));
    out += byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += byte(0xE0 | (c >> 12));
    out += byte(0x80 | ((c >> 6) & 0x3F));
    out += byte(0x80 | (c & 0x3F));
  } else {
    out += byte(0xF0 | (c >> 18));
    out += byte(0x80 | ((c >> 12) & 0x3F));
    out += byte(0x80 | ((c >> 6) & 0x3F));
    out += byte(0x80 | (c & 0x3F));
  }
}

std::string repaired(std::string_view s, Repair how) {
  static constexpr std::string_view kMark = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(s.size());
  while (!s.empty()) {
    std::size_t stop = 0;
    std::size_t n = sequence(s, &stop);
    if (n) {
      out.append(s.substr(0, n));
      s.remove_prefix(n);
      continue;
    }
    out += kMark;
    s.remove_prefix(how == Repair::EachByte || stop == 0 ? 1 : stop);
  }
  return out;
}

std::size_t count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t at = 0; at < s.size(); ++n) at += decode(s.substr(at)).len;
  return n;
}

std::size_t prefix(std::string_view s, std::size_t n) {
  std::size_t at = 0;
  for (; n > 0 && at < s.size(); --n) at += decode(s.substr(at)).len;
  return at;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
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
  while (!s.empty()) {
    // The last character starts at the last byte that does not continue
    // one; trailing bytes that do not make a whole character end the trim.
    std::size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 &&
           is_continuation(static_cast<unsigned char>(s[start])))
      --start;
    auto d = decode(s.substr(start));
    if (start + d.len != s.size() || !is_white_space(d.c)) break;
    s.remove_suffix(d.len);
  }
  return s;
}

}  // namespace vx_core::utf8
