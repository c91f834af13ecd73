#include "vx_jobs/caption_text.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

#include "vx_core/utf8.hpp"

namespace vx_jobs::caption_text {

namespace {

enum class CaseTo { Lower, Upper };

std::string mapped_case(std::string_view text, CaseTo to) {
  std::vector<UChar> in;
  in.reserve(text.size());
  while (!text.empty()) {
    auto d = vx_core::utf8::decode(text);
    text.remove_prefix(d.len);
    UChar units[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(units, n, static_cast<UChar32>(d.c));
    in.insert(in.end(), units, units + n);
  }
  std::vector<UChar> mapped(in.size() * 3 + 4);
  UErrorCode status = U_ZERO_ERROR;
  int32_t len = to == CaseTo::Lower
                    ? u_strToLower(mapped.data(), static_cast<int32_t>(mapped.size()), in.data(),
                                   static_cast<int32_t>(in.size()), "", &status)
                    : u_strToUpper(mapped.data(), static_cast<int32_t>(mapped.size()), in.data(),
                                   static_cast<int32_t>(in.size()), "", &status);
  std::string out;
  if (U_FAILURE(status)) return out;
  for (int32_t i = 0; i < len;) {
    UChar32 c;
    U16_NEXT(mapped.data(), i, len, c);
    vx_core::utf8::append(out, static_cast<char32_t>(c));
  }
  return out;
}

}  // namespace

bool is_alphabetic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_alphanumeric(char32_t c) {
  if (is_alphabetic(c)) return true;
  auto t = u_charType(static_cast<UChar32>(c));
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

std::string lower(std::string_view text) {
  return mapped_case(text, CaseTo::Lower);
}

std::string upper(std::string_view text) {
  return mapped_case(text, CaseTo::Upper);
}

std::string_view trim_to(std::string_view text, bool (*keep)(char32_t)) {
  std::size_t first = text.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    auto d = vx_core::utf8::decode(text.substr(i));
    if (keep(d.c)) {
      if (first == text.size()) first = i;
      end = i + d.len;
    }
    i += d.len;
  }
  if (first == text.size()) return text.substr(0, 0);
  return text.substr(first, end - first);
}

std::string_view trim_to_alphanumeric(std::string_view text) {
  return trim_to(text, is_alphanumeric);
}

void append_folded(std::string_view text, std::string& out) {
  while (!text.empty()) {
    auto d = vx_core::utf8::decode(text);
    if (is_alphanumeric(d.c)) out += lower(text.substr(0, d.len));
    text.remove_prefix(d.len);
  }
}

}  // namespace vx_jobs::caption_text
