#include <limits>

#include "text.hpp"
#include "vx_media/probe.hpp"

namespace vx_media::probe {
namespace {

using vx_core::rational::Rational;
using vx_core::rational::Rounding;

bool all_digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<std::int64_t> checked(bool overflow, std::int64_t v) {
  if (overflow) return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::int64_t> decimal_to_ticks(std::string_view text, TimeBase tb) {
  text = text::trim(text);
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  auto dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  if (whole.empty() && frac.empty()) return std::nullopt;
  if (!all_digits(whole) || !all_digits(frac)) return std::nullopt;
  if (frac.size() > 18) return std::nullopt;

  std::int64_t w = 0;
  if (!whole.empty()) {
    auto v = text::parse_i64(whole);
    if (!v) return std::nullopt;
    w = *v;
  }
  std::int64_t d = 1, f = 0;
  for (char c : frac) {
    d *= 10;
    f = f * 10 + (c - '0');
  }
  std::int64_t n = 0;
  if (__builtin_mul_overflow(w, d, &n) || __builtin_add_overflow(n, f, &n)) return std::nullopt;

  auto r = Rational::make(n, d);
  if (!r) return std::nullopt;
  if (negative) {
    r = Rational::integer(0).checked_sub(*r);
    if (!r) return std::nullopt;
  }
  auto ticks = r->div_round_by(tb.get(), Rounding::NearestEven);
  if (!ticks) return std::nullopt;
  return *ticks;
}

std::optional<std::int64_t> hms_to_ticks(std::string_view text, TimeBase tb) {
  text = text::trim(text);
  auto c1 = text.find(':');
  if (c1 == std::string_view::npos) return std::nullopt;
  auto c2 = text.find(':', c1 + 1);
  if (c2 == std::string_view::npos || text.find(':', c2 + 1) != std::string_view::npos)
    return std::nullopt;
  auto hours = text::parse_i64(text.substr(0, c1));
  auto minutes = text::parse_i64(text.substr(c1 + 1, c2 - c1 - 1));
  if (!hours || !minutes) return std::nullopt;
  auto seconds = decimal_to_ticks(text.substr(c2 + 1), tb);
  auto minute = decimal_to_ticks("60", tb);
  if (!seconds || !minute) return std::nullopt;
  std::int64_t total = 0;
  bool overflow = __builtin_mul_overflow(*hours, std::int64_t{60}, &total) ||
                  __builtin_add_overflow(total, *minutes, &total) ||
                  __builtin_mul_overflow(total, *minute, &total) ||
                  __builtin_add_overflow(total, *seconds, &total);
  return checked(overflow, total);
}

}  // namespace vx_media::probe
