#include "vx_core/error.hpp"

#include <fmt/format.h>

#include "vx_core/utf8.hpp"

namespace vx_core {

std::string to_string(i128 v) {
  if (v == 0) return "0";
  bool neg = v < 0;
  u128 mag = neg ? static_cast<u128>(0) - static_cast<u128>(v) : static_cast<u128>(v);
  char buf[48];
  char* p = buf + sizeof buf;
  while (mag) {
    *--p = static_cast<char>('0' + static_cast<int>(mag % 10));
    mag /= 10;
  }
  if (neg) *--p = '-';
  return std::string(p, buf + sizeof buf);
}

}  // namespace vx_core

namespace vx_core::error {

TimeError TimeError::zero_denominator(i128 num) {
  TimeError e(Kind::ZeroDenominator);
  e.num_ = num;
  return e;
}

TimeError TimeError::overflow(std::string_view op) {
  TimeError e(Kind::Overflow);
  e.label_ = op;
  return e;
}

TimeError TimeError::parse(std::string input) {
  TimeError e(Kind::Parse);
  e.text_ = std::move(input);
  return e;
}

TimeError TimeError::non_positive(std::string_view what, std::string value) {
  TimeError e(Kind::NonPositive);
  e.label_ = what;
  e.text_ = std::move(value);
  return e;
}

TimeError TimeError::bad_keeps(std::uint64_t index, std::string detail) {
  TimeError e(Kind::BadKeeps);
  e.index_ = index;
  e.text_ = std::move(detail);
  return e;
}

std::string TimeError::message() const {
  switch (kind_) {
    case Kind::ZeroDenominator:
      return fmt::format("zero denominator in rational {}/0", vx_core::to_string(num_));
    case Kind::Overflow:
      return fmt::format("arithmetic overflow in {}; value does not fit in i64", label_);
    case Kind::Parse:
      return fmt::format("invalid rational {}: expected \"num/den\" or an integer",
                         error::quoted(clipped(text_)));
    case Kind::NonPositive:
      return fmt::format("{} must be positive, got {}", label_, text_);
    case Kind::BadKeeps:
      return fmt::format(
          "keeps must be non-empty, sorted and non-overlapping: keep {} {}", index_, text_);
  }
  return {};
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    auto [cp, len] = utf8::decode(text.substr(i));
    std::size_t start = i;
    i += len;
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case 0: out += "\\0"; break;
      default:
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
        } else {
          out.append(text.substr(start, i - start));
        }
    }
  }
  out += '"';
  return out;
}

std::string clipped(std::string_view text) {
  // Only a text longer than the limit in bytes can be longer in characters.
  if (text.size() <= kShownChars) return std::string(text);
  std::size_t keep = utf8::prefix(text, kShownChars);
  if (keep == text.size()) return std::string(text);
  std::string out(text.substr(0, keep));
  out += "\xE2\x80\xA6";  // …
  return out;
}

}  // namespace vx_core::error
