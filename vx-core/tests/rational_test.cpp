#include "vx_core/rational.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace rational_test {

using vx_core::i128;
using vx_core::kI128Min;
using vx_core::error::TimeError;
using vx_core::rational::div_round;
using vx_core::rational::Rational;
using vx_core::rational::Rounding;

Rational R(std::int64_t n, std::int64_t d) {
  return Rational::make(n, d).value();
}
constexpr std::int64_t kMin = INT64_MIN;
constexpr std::int64_t k2p62 = std::int64_t{1} << 62;

TEST(Rational, MakeNormalises) {
  EXPECT_EQ(R(0, -5).to_string(), "0/1");
  EXPECT_EQ(R(6, -4).to_string(), "-3/2");
  EXPECT_EQ(R(30000, 1001).to_string(), "30000/1001");
  EXPECT_EQ(R(kMin, 1).num(), kMin);
  EXPECT_EQ(R(kMin, 2).to_string(), "-4611686018427387904/1");
}

TEST(Rational, MakeErrors) {
  struct Case {
    std::int64_t n, d;
    std::string message;
  } cases[] = {
      {5, 0, "zero denominator in rational 5/0"},
      {kMin, -1, "arithmetic overflow in Rational::new; value does not fit in i64"},
      {1, kMin, "arithmetic overflow in Rational::new; value does not fit in i64"},
  };
  for (auto& c : cases) {
    auto r = Rational::make(c.n, c.d);
    ASSERT_FALSE(r) << c.n << "/" << c.d;
    EXPECT_EQ(r.error().message(), c.message);
  }
}

TEST(Rational, Arithmetic) {
  EXPECT_EQ(R(1, 3).checked_add(R(1, 6)).value(), R(1, 2));
  EXPECT_EQ(R(1, 2).checked_sub(R(1, 3)).value(), R(1, 6));
  EXPECT_EQ(R(2, 3).checked_mul(R(3, 4)).value(), R(1, 2));
  EXPECT_EQ(R(1, 2).checked_div(R(-1, 4)).value(), R(-2, 1));
}

TEST(Rational, ArithmeticOverflowsAreRefusedNotWrapped) {
  auto sub = Rational::integer(-1).checked_sub(Rational::integer(kMin));
  ASSERT_FALSE(sub);
  EXPECT_EQ(sub.error(), TimeError::overflow("Rational::sub"));
  auto add = Rational::integer(k2p62).checked_add(Rational::integer(k2p62));
  ASSERT_FALSE(add);
  EXPECT_EQ(add.error(), TimeError::overflow("Rational::add"));
  auto mul = R(1, k2p62 + 1).checked_mul(R(1, 3));
  ASSERT_FALSE(mul);
  EXPECT_EQ(mul.error(), TimeError::overflow("Rational::mul"));
  auto div = R(1, 2).checked_div(Rational());
  ASSERT_FALSE(div);
  EXPECT_EQ(div.error(), TimeError::zero_denominator(1));
}

TEST(Rational, RoundingModes) {
  struct Case {
    Rational value;
    std::int64_t floor, ceil, nearest;
  } cases[] = {
      {R(5, 2), 2, 3, 2},     {R(7, 2), 3, 4, 4}, {R(-5, 2), -3, -2, -2}, {R(-7, 3), -3, -2, -2},
      {R(-3, 2), -2, -1, -2}, {R(4, 1), 4, 4, 4}, {R(0, 1), 0, 0, 0},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.value.round(Rounding::Floor).value(), c.floor) << c.value.to_string();
    EXPECT_EQ(c.value.round(Rounding::Ceil).value(), c.ceil) << c.value.to_string();
    EXPECT_EQ(c.value.round(Rounding::NearestEven).value(), c.nearest) << c.value.to_string();
  }
}

TEST(Rational, MulRoundIsExactBeyondSixtyFourBitProducts) {
  EXPECT_EQ(R(1, 3).mul_round(Rational::integer(3), Rounding::Floor).value(), 1);
  EXPECT_EQ(R(30000, 1001).mul_round(Rational::integer(1001), Rounding::NearestEven).value(),
            30000);
  EXPECT_EQ(R(1, k2p62 + 1).mul_round(R(1, 3), Rounding::Ceil).value(), 1);
  EXPECT_EQ(R(1, k2p62 + 1).mul_round(R(1, 3), Rounding::Floor).value(), 0);
  auto big = Rational::integer(INT64_MAX).mul_round(Rational::integer(2), Rounding::Floor);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), TimeError::overflow("Rational::mul_round"));
}

TEST(Rational, DivRoundBy) {
  EXPECT_EQ(R(7, 1).div_round_by(R(2, 1), Rounding::Floor).value(), 3);
  EXPECT_EQ(R(7, 1).div_round_by(R(-2, 1), Rounding::Floor).value(), -4);
  auto zero = Rational::integer(1).div_round_by(Rational(), Rounding::Ceil);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error(), TimeError::zero_denominator(1));
  auto recip = Rational::integer(1).div_round_by(Rational::integer(kMin), Rounding::Floor);
  ASSERT_FALSE(recip);
  EXPECT_EQ(recip.error(), TimeError::overflow("Rational::div_round_by"));
}

TEST(Rational, DivRound128) {
  EXPECT_EQ(div_round(7, -2, Rounding::Floor).value(), -4);
  EXPECT_EQ(div_round(7, -2, Rounding::Ceil).value(), -3);
  EXPECT_EQ(div_round(-7, -2, Rounding::NearestEven).value(), 4);
  EXPECT_EQ(div_round(1, kI128Min, Rounding::Floor).value(), -1);
  EXPECT_EQ(div_round(1, kI128Min, Rounding::Ceil).value(), 0);
  EXPECT_EQ(div_round(kI128Min, 1, Rounding::Floor).value(), kI128Min);
  auto z = div_round(5, 0, Rounding::Floor);
  ASSERT_FALSE(z);
  EXPECT_EQ(z.error().message(), "zero denominator in rational 5/0");
  auto o = div_round(kI128Min, -1, Rounding::NearestEven);
  ASSERT_FALSE(o);
  EXPECT_EQ(o.error(), TimeError::overflow("div_round"));
}

TEST(Rational, ParseAcceptsTheTextForms) {
  struct Case {
    const char* text;
    Rational value;
  } cases[] = {
      {"30000/1001", R(30000, 1001)},
      {" 48000:1 ", R(48000, 1)},
      {"-2/4", R(-1, 2)},
      {"2/-4", R(-1, 2)},
      {"25", R(25, 1)},
      {"+7", R(7, 1)},
      {"1 / 2", R(1, 2)},
      {"\u00a03/6\u3000", R(1, 2)},
      {"25/1", R(25, 1)},
  };
  for (auto& c : cases) {
    auto r = Rational::parse(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error().message();
    EXPECT_EQ(*r, c.value) << c.text;
  }
}

TEST(Rational, ParseRejectsWithTheCallersText) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"1.5", R"(invalid rational "1.5": expected "num/den" or an integer)"},
      {"", R"(invalid rational "": expected "num/den" or an integer)"},
      {"1/", R"(invalid rational "1/": expected "num/den" or an integer)"},
      {"/2", R"(invalid rational "/2": expected "num/den" or an integer)"},
      {"- 1", R"(invalid rational "- 1": expected "num/den" or an integer)"},
      {"1/2/3", R"(invalid rational "1/2/3": expected "num/den" or an integer)"},
      {" 1e3 ", R"(invalid rational " 1e3 ": expected "num/den" or an integer)"},
      {"9223372036854775808",
       R"(invalid rational "9223372036854775808": expected "num/den" or an integer)"},
      {"a\"b\\\t\n\x01", R"(invalid rational "a\"b\\\t\n\u{1}": expected "num/den" or an integer)"},
      {"1/0", "zero denominator in rational 1/0"},
      {"-9223372036854775808/-1",
       "arithmetic overflow in Rational::new; value does not fit in i64"},
  };
  for (auto& c : cases) {
    auto r = Rational::parse(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message(), c.message);
    if (r.error().kind() == TimeError::Kind::Parse) {
      EXPECT_EQ(r.error().input(), c.text);
    }
  }
}

TEST(Rational, OrdersByValue) {
  std::vector<Rational> v{R(1, 2), R(1, 3), R(2, 3), R(-1, 2)};
  std::sort(v.begin(), v.end());
  EXPECT_EQ(v, (std::vector<Rational>{R(-1, 2), R(1, 3), R(1, 2), R(2, 3)}));
  EXPECT_LT(Rational::integer(kMin), Rational::integer(INT64_MAX));
}

TEST(Rational, TextFormAlwaysHasTheSlash) {
  EXPECT_EQ(Rational::integer(5).to_string(), "5/1");
  EXPECT_EQ(Rational().to_string(), "0/1");
  EXPECT_EQ(fmt::format("{}", R(-1, 2)), "-1/2");
}

}  // namespace rational_test
