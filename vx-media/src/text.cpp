#include "text.hpp"

#include <limits>
#include <string>

#include <fmt/format.h>

namespace vx_media::text {
namespace {

// Length of the white-space character at the front (or 0).
std::size_t space_front(std::string_view s) {
  if (s.empty()) return 0;
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && s.size() >= 2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (s.size() >= 3) {
    unsigned cp = ((c & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    if ((c & 0xF0) == 0xE0 && (cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
                               cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000))
      return 3;
  }
  return 0;
}

std::size_t space_back(std::string_view s) {
  for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
    auto c = static_cast<unsigned char>(s[s.size() - n]);
    if (n > 1 && (c & 0xC0) == 0x80) continue;
    return space_front(s.substr(s.size() - n)) == n ? n : 0;
  }
  return 0;
}

std::optional<std::uint64_t> digits(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return std::nullopt;
    auto d = static_cast<std::uint64_t>(ch - '0');
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// Length of the valid UTF-8 sequence at the front of s, or 0 with `bad` set to
// the length of the maximal invalid prefix that one U+FFFD replaces.
std::size_t utf8_sequence_impl(std::string_view s, std::size_t& bad) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  if (c < 0x80) return 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  for (std::size_t i = 1; i < need; ++i) {
    if (i >= s.size() || b(i) < (i == 1 ? lo : 0x80) || b(i) > (i == 1 ? hi : 0xBF)) {
      bad = i;
      return 0;
    }
  }
  return need;
}

}  // namespace

std::size_t utf8_sequence(std::string_view s, std::size_t& bad) {
  return utf8_sequence_impl(s, bad);
}

std::optional<std::string> utf8_error(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t bad = 0;
    std::size_t n = utf8_sequence_impl(bytes.substr(at), bad);
    if (n) {
      at += n;
      continue;
    }
    if (at + bad >= bytes.size() && bad > 0 && static_cast<unsigned char>(bytes[at]) >= 0xC2 &&
        static_cast<unsigned char>(bytes[at]) <= 0xF4)
      return fmt::format("incomplete utf-8 byte sequence from index {}", at);
    return fmt::format("invalid utf-8 sequence of {} bytes from index {}", bad, at);
  }
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (std::size_t n = space_front(s)) s.remove_prefix(n);
  while (std::size_t n = space_back(s)) s.remove_suffix(n);
  return s;
}

std::string_view trim_ascii(std::string_view s) {
  auto sp = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!s.empty() && sp(s.front())) s.remove_prefix(1);
  while (!s.empty() && sp(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::uint64_t> parse_u64(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  return digits(s);
}

std::optional<std::uint32_t> parse_u32(std::string_view s) {
  auto v = parse_u64(s);
  if (!v || *v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

std::optional<std::int64_t> parse_i64(std::string_view s) {
  bool neg = false;
  if (s.starts_with('+') || s.starts_with('-')) {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  auto v = digits(s);
  if (!v) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (neg) {
    if (*v > kMax + 1) return std::nullopt;
    return *v == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                          : -static_cast<std::int64_t>(*v);
  }
  if (*v > kMax) return std::nullopt;
  return static_cast<std::int64_t>(*v);
}

}  // namespace vx_media::text
