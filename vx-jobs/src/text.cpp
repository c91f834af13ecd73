#include "vx_jobs/text.hpp"

namespace vx_jobs::text {

bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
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
  return vx_core::utf8::count(s);
}

std::string_view first_chars(std::string_view s, std::size_t n) {
  return s.substr(0, vx_core::utf8::prefix(s, n));
}

std::string to_valid_utf8(std::string_view s) {
  return vx_core::utf8::repaired(s, vx_core::utf8::Repair::EachByte);
}

}  // namespace vx_jobs::text
