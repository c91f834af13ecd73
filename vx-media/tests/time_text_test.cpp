#include <gtest/gtest.h>

#include "vx_media/probe.hpp"

namespace time_text_test {

using vx_core::time::TimeBase;
using vx_media::probe::decimal_to_ticks;
using vx_media::probe::hms_to_ticks;

TimeBase tb(std::int64_t n, std::int64_t d) {
  return *TimeBase::from_parts(n, d);
}

TEST(DecimalToTicks, ExactWithTiesToEven) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> ticks;
  } cases[] = {
      {"1.5", 150},
      {".25", 25},
      {"5.", 500},
      {"0.005", 0},
      {"0.015", 2},
      {"-0.015", -2},
      {"-0.005", 0},
      {" 1.5 ", 150},
      {"\xC2\xA0"
       "1.5\t",
       150},
      {"N/A", {}},
      {"1e3", {}},
      {"+1", {}},
      {"--1", {}},
      {"1.5.2", {}},
      {"1 5", {}},
      {"", {}},
      {"-", {}},
      {".", {}},
      {"0.0000000000000000000", {}},  // 19 fraction digits
      {"0.000000000000000010", 0},    // 18 are accepted
      {"9223372036854775808", {}},    // integer part beyond 64 bits
      {"92233720368547758.08", {}},   // tick count beyond 64 bits
  };
  for (const auto& c : cases) EXPECT_EQ(decimal_to_ticks(c.text, tb(1, 100)), c.ticks) << c.text;
  EXPECT_EQ(decimal_to_ticks("10.5", tb(1, 1000000)), 10500000);
}

TEST(HmsToTicks, HoursMinutesAndDecimalSeconds) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> ticks;
  } cases[] = {
      {"0:1:2.5", 625}, {"0:75:0", 45000}, {"1:2", {}},       {"1:2:3:4", {}},
      {":1:2", {}},     {"0: 1:2", {}},    {"0:1: 2.5", 625}, {"-1:0:0", -36000},
  };
  for (const auto& c : cases) EXPECT_EQ(hms_to_ticks(c.text, tb(1, 10)), c.ticks) << c.text;
  EXPECT_EQ(hms_to_ticks("00:00:10.000000000", tb(1, 1000)), 10000);
  // A minute of 60/7 ticks is rounded once to 9, and every minute counts 9.
  EXPECT_EQ(hms_to_ticks("0:2:0", tb(7, 1)), 18);
}

}  // namespace time_text_test
