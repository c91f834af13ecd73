#include "vx_core/rational.hpp"

#include <fmt/format.h>

#include <numeric>

#include "vx_core/utf8.hpp"

namespace vx_core::rational {
namespace {

u128 magnitude(i128 v) { return v < 0 ? static_cast<u128>(0) - static_cast<u128>(v) : v; }

u128 gcd(u128 a, u128 b) {
  // 128-bit division is a slow library call; most operands fit in 64 bits.
  if ((a >> 64) == 0 && (b >> 64) == 0)
    return std::gcd(static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(b));
  while (b != 0) {
    u128 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// The rounding of n/d (d != 0) worked on magnitudes, so that no operand can
// overflow on negation; only a result of 2^127 does not fit, and callers
// exclude it (n = -2^127 with a negative d).
i128 round_quotient(i128 n, i128 d, Rounding mode) {
  bool negative = (n < 0) != (d < 0);
  u128 mn = magnitude(n), md = magnitude(d);
  u128 q = mn / md, r = mn % md;
  u128 rest = md - r;  // r vs d - r decides nearest without forming 2r
  u128 mag;
  if (!negative) {
    switch (mode) {
      case Rounding::Floor: mag = q; break;
      case Rounding::Ceil: mag = r > 0 ? q + 1 : q; break;
      default: mag = r < rest ? q : r > rest ? q + 1 : (q % 2 == 0 ? q : q + 1);
    }
    return static_cast<i128>(mag);
  }
  switch (mode) {
    case Rounding::Floor: mag = r > 0 ? q + 1 : q; break;
    case Rounding::Ceil: mag = q; break;
    default: mag = r == 0 || r < rest ? q : r > rest ? q + 1 : (q % 2 == 0 ? q : q + 1);
  }
  return static_cast<i128>(static_cast<u128>(0) - mag);
}

std::expected<std::int64_t, TimeError> fit64(i128 v, std::string_view label) {
  if (v < kI64Min || v > kI64Max) return std::unexpected(TimeError::overflow(label));
  return static_cast<std::int64_t>(v);
}

// A signed decimal integer: optional single sign, then ASCII digits only.
bool parse_i64(std::string_view s, std::int64_t& out) {
  if (s.empty()) return false;
  std::string_view digits = s;
  bool neg = false;
  if (digits[0] == '+' || digits[0] == '-') {
    neg = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return false;
  u128 acc = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    acc = acc * 10 + static_cast<unsigned>(c - '0');
    if (acc > static_cast<u128>(INT64_MAX) + 1) return false;
  }
  if (neg) {
    out = acc == static_cast<u128>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<std::int64_t>(acc);
    return true;
  }
  if (acc > static_cast<u128>(INT64_MAX)) return false;
  out = static_cast<std::int64_t>(acc);
  return true;
}

}  // namespace

std::expected<Rational, TimeError> normalize(i128 n, i128 d, std::string_view label) {
  if (d == 0) return std::unexpected(TimeError::zero_denominator(n));
  u128 g = n == 0 ? magnitude(d) : gcd(magnitude(n), magnitude(d));
  // Divide magnitudes so that a most-negative operand cannot overflow.
  u128 mn = magnitude(n), md = magnitude(d);
  if ((mn >> 64) == 0 && (md >> 64) == 0 && (g >> 64) == 0) {
    mn = static_cast<std::uint64_t>(mn) / static_cast<std::uint64_t>(g);
    md = static_cast<std::uint64_t>(md) / static_cast<std::uint64_t>(g);
  } else {
    mn /= g;
    md /= g;
  }
  bool negative = (n < 0) != (d < 0) && mn != 0;
  // Now the denominator is positive and the sign sits on the numerator.
  if (md > static_cast<u128>(INT64_MAX)) return std::unexpected(TimeError::overflow(label));
  if (negative) {
    if (mn > static_cast<u128>(INT64_MAX) + 1) return std::unexpected(TimeError::overflow(label));
    std::int64_t num = mn == static_cast<u128>(INT64_MAX) + 1 ? INT64_MIN
                                                              : -static_cast<std::int64_t>(mn);
    return Rational(num, static_cast<std::int64_t>(md));
  }
  if (mn > static_cast<u128>(INT64_MAX)) return std::unexpected(TimeError::overflow(label));
  return Rational(static_cast<std::int64_t>(mn), static_cast<std::int64_t>(md));
}

std::expected<Rational, TimeError> Rational::make(std::int64_t num, std::int64_t den) {
  if (den == 0) return std::unexpected(TimeError::zero_denominator(num));
  if (den > 0) {
    u128 g = num == 0 ? static_cast<u128>(den) : gcd(magnitude(num), static_cast<u128>(den));
    if (g == 1) return Rational(num, den);
    return Rational(static_cast<std::int64_t>(num / static_cast<i128>(g)),
                    static_cast<std::int64_t>(den / static_cast<i128>(g)));
  }
  return normalize(num, den, "Rational::new");
}

std::expected<Rational, TimeError> Rational::checked_add(Rational b) const {
  i128 n = static_cast<i128>(num_) * b.den_ + static_cast<i128>(b.num_) * den_;
  i128 d = static_cast<i128>(den_) * b.den_;
  return normalize(n, d, "Rational::add");
}

std::expected<Rational, TimeError> Rational::checked_sub(Rational b) const {
  // The negation of the most negative numerator does not fit, even where the
  // difference would.
  if (b.num_ == INT64_MIN) return std::unexpected(TimeError::overflow("Rational::sub"));
  i128 n = static_cast<i128>(num_) * b.den_ - static_cast<i128>(b.num_) * den_;
  i128 d = static_cast<i128>(den_) * b.den_;
  return normalize(n, d, "Rational::sub");
}

std::expected<Rational, TimeError> Rational::checked_mul(Rational b) const {
  return normalize(static_cast<i128>(num_) * b.num_, static_cast<i128>(den_) * b.den_,
                   "Rational::mul");
}

std::expected<Rational, TimeError> Rational::checked_div(Rational b) const {
  if (b.num_ == 0) return std::unexpected(TimeError::zero_denominator(num_));
  return normalize(static_cast<i128>(num_) * b.den_, static_cast<i128>(den_) * b.num_,
                   "Rational::div");
}

std::expected<std::int64_t, TimeError> Rational::round(Rounding mode) const {
  if (den_ == 0) return std::unexpected(TimeError::zero_denominator(num_));
  i128 n = num_, d = den_;
  return fit64(round_quotient(n, d, mode), "Rational::round");
}

std::expected<std::int64_t, TimeError> Rational::mul_round(Rational b, Rounding mode) const {
  u128 g1 = gcd(magnitude(num_), magnitude(b.den_));
  u128 g2 = gcd(magnitude(b.num_), magnitude(den_));
  if (g1 == 0) g1 = 1;
  if (g2 == 0) g2 = 1;
  i128 n = (num_ / static_cast<i128>(g1)) * (b.num_ / static_cast<i128>(g2));
  i128 d = (den_ / static_cast<i128>(g2)) * (b.den_ / static_cast<i128>(g1));
  if (d == 0) return std::unexpected(TimeError::zero_denominator(n));
  return fit64(round_quotient(n, d, mode), "Rational::mul_round");
}

std::expected<std::int64_t, TimeError> Rational::div_round_by(Rational b, Rounding mode) const {
  if (b.num_ == 0) return std::unexpected(TimeError::zero_denominator(num_));
  auto reciprocal = normalize(b.den_, b.num_, "Rational::div_round_by");
  if (!reciprocal) return std::unexpected(reciprocal.error());
  return mul_round(*reciprocal, mode);
}

std::string Rational::to_string() const { return fmt::format("{}/{}", num_, den_); }

std::expected<Rational, TimeError> Rational::parse(std::string_view text) {
  std::string_view t = utf8::trim(text);
  std::size_t sep = t.find_first_of(":/");
  std::string_view num_text = sep == std::string_view::npos ? t : utf8::trim(t.substr(0, sep));
  std::int64_t num = 0, den = 1;
  if (!parse_i64(num_text, num)) return std::unexpected(TimeError::parse(std::string(text)));
  if (sep != std::string_view::npos && !parse_i64(utf8::trim(t.substr(sep + 1)), den))
    return std::unexpected(TimeError::parse(std::string(text)));
  if (den == 0) return std::unexpected(TimeError::zero_denominator(num));
  return normalize(num, den, "Rational::new");
}

std::expected<i128, TimeError> div_round(i128 n, i128 d, Rounding mode) {
  if (d == 0) return std::unexpected(TimeError::zero_denominator(n));
  if (d < 0 && n == kI128Min) return std::unexpected(TimeError::overflow("div_round"));
  return round_quotient(n, d, mode);
}

}  // namespace vx_core::rational
