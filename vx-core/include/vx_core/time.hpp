#pragma once
// The units of media time. Rates can only be made positive; timestamps and
// sample positions are plain integers whose rate or base their holder keeps.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>

#include "vx_core/rational.hpp"

namespace vx_core::time {

using error::TimeError;
using rational::Rational;

class SampleRate {
 public:
  // A placeholder of 1 Hz; readers always replace it with a checked value.
  constexpr SampleRate() = default;
  static std::expected<SampleRate, TimeError> make(std::uint32_t hz);
  constexpr std::uint32_t get() const { return hz_; }
  friend constexpr auto operator<=>(SampleRate, SampleRate) = default;

 private:
  constexpr explicit SampleRate(std::uint32_t hz) : hz_(hz) {}
  std::uint32_t hz_ = 1;
};

class TimeBase {
 public:
  // A placeholder of 1/1; readers always replace it with a checked value.
  constexpr TimeBase() = default;
  static std::expected<TimeBase, TimeError> make(Rational r);
  static std::expected<TimeBase, TimeError> from_parts(std::int64_t num, std::int64_t den);
  constexpr Rational get() const { return r_; }
  friend constexpr bool operator==(TimeBase, TimeBase) = default;

 private:
  constexpr explicit TimeBase(Rational r) : r_(r) {}
  Rational r_ = Rational::integer(1);
};

class FrameRate {
 public:
  // A placeholder of 1/1; readers always replace it with a checked value.
  constexpr FrameRate() = default;
  static std::expected<FrameRate, TimeError> make(Rational r);
  static std::expected<FrameRate, TimeError> from_parts(std::int64_t num, std::int64_t den);
  constexpr Rational get() const { return r_; }
  // Seconds per frame: the reciprocal of the rate.
  Rational frame_duration() const;
  friend constexpr bool operator==(FrameRate, FrameRate) = default;

 private:
  constexpr explicit FrameRate(Rational r) : r_(r) {}
  Rational r_ = Rational::integer(1);
};

struct Pts {
  std::int64_t value = 0;
  // pts × time base, exact; Overflow "Rational::mul" when it does not fit.
  std::expected<Rational, TimeError> seconds(TimeBase tb) const;
  std::string to_string() const;  // "Pts(1234)"
  friend constexpr auto operator<=>(Pts, Pts) = default;
};

struct SampleTime {
  std::int64_t value = 0;
  std::string to_string() const;  // "SampleTime(1234)"
  friend constexpr auto operator<=>(SampleTime, SampleTime) = default;
};

}  // namespace vx_core::time
