#include "vx_jobs/caption_text.hpp"
#include "vx_jobs/text.hpp"

namespace vx_jobs::text {

namespace {

template <class Keep>
std::string kept_chars(std::string_view s, Keep keep) {
  std::string out;
  while (!s.empty()) {
    const auto d = decode(s);
    if (keep(d.c)) out.append(s.substr(0, d.len));
    s.remove_prefix(d.len);
  }
  return out;
}

bool is_word_char(char32_t c) {
  return caption_text::is_alphanumeric(c);
}

}  // namespace

std::string word_chars(std::string_view s) {
  return kept_chars(s, is_word_char);
}

std::string word_chars_apostrophe(std::string_view s) {
  return kept_chars(s, [](char32_t c) { return c == U'\'' || is_word_char(c); });
}

std::string word_chars_money(std::string_view s) {
  return kept_chars(
      s, [](char32_t c) { return c == U'\'' || c == U'$' || c == U'%' || is_word_char(c); });
}

std::string digits_only(std::string_view s) {
  return kept_chars(s, [](char32_t c) { return c >= U'0' && c <= U'9'; });
}

std::string capitalised(std::string_view s) {
  if (s.empty()) return {};
  const auto first = decode(s);
  return caption_text::upper(s.substr(0, first.len)) + std::string(s.substr(first.len));
}

}  // namespace vx_jobs::text
