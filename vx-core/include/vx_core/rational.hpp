#pragma once
// Exact fractions for media time. Every result is in normal form (positive
// denominator, no common factor); arithmetic runs on 128-bit intermediates and
// refuses results that do not fit in 64 bits instead of wrapping or rounding.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "vx_core/error.hpp"
#include "vx_core/int128.hpp"

namespace vx_core::rational {

using error::TimeError;

enum class Rounding { Floor, Ceil, NearestEven };

class Rational {
 public:
  // 0/1.
  constexpr Rational() = default;

  // The factory: n/d in normal form, or ZeroDenominator / Overflow "Rational::new".
  static std::expected<Rational, TimeError> make(std::int64_t num, std::int64_t den);
  // n/1; an integer is always a valid rational.
  static constexpr Rational integer(std::int64_t n) { return Rational(n, 1); }
  // Parses "num/den", "num:den" or an integer (see the text form).
  static std::expected<Rational, TimeError> parse(std::string_view text);

  constexpr std::int64_t num() const { return num_; }
  constexpr std::int64_t den() const { return den_; }

  std::expected<Rational, TimeError> checked_add(Rational b) const;
  std::expected<Rational, TimeError> checked_sub(Rational b) const;
  std::expected<Rational, TimeError> checked_mul(Rational b) const;
  std::expected<Rational, TimeError> checked_div(Rational b) const;
  std::expected<std::int64_t, TimeError> round(Rounding mode) const;
  // The exact product rounded; the product itself need not fit in 64 bits.
  std::expected<std::int64_t, TimeError> mul_round(Rational b, Rounding mode) const;
  std::expected<std::int64_t, TimeError> div_round_by(Rational b, Rounding mode) const;

  // "num/den", always with the slash (5/1, 0/1, -1/2).
  std::string to_string() const;

  friend constexpr bool operator==(Rational, Rational) = default;
  friend std::strong_ordering operator<=>(Rational a, Rational b) {
    i128 l = static_cast<i128>(a.num_) * b.den_;
    i128 r = static_cast<i128>(b.num_) * a.den_;
    return l <=> r;
  }

 private:
  constexpr Rational(std::int64_t n, std::int64_t d) : num_(n), den_(d) {}
  friend std::expected<Rational, TimeError> normalize(i128 n, i128 d, std::string_view label);

  std::int64_t num_ = 0;
  std::int64_t den_ = 1;
};

// Puts n/d (d != 0) into normal form; Overflow with `label` when it does not fit.
std::expected<Rational, TimeError> normalize(i128 n, i128 d, std::string_view label);

// n ÷ d rounded by the mode, on 128 bits.
std::expected<i128, TimeError> div_round(i128 n, i128 d, Rounding mode);

}  // namespace vx_core::rational

template <>
struct fmt::formatter<vx_core::rational::Rational> {
  constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
  auto format(const vx_core::rational::Rational& r, format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{}/{}", r.num(), r.den());
  }
};
