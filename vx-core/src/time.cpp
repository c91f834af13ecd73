#include "vx_core/time.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

namespace vx_core::time {

std::expected<SampleRate, TimeError> SampleRate::make(std::uint32_t hz) {
  if (hz == 0) return std::unexpected(TimeError::non_positive("sample rate", "0"));
  return SampleRate(hz);
}

std::expected<TimeBase, TimeError> TimeBase::make(Rational r) {
  if (r.num() <= 0) return std::unexpected(TimeError::non_positive("time base", r.to_string()));
  return TimeBase(r);
}

std::expected<TimeBase, TimeError> TimeBase::from_parts(std::int64_t num, std::int64_t den) {
  auto r = Rational::make(num, den);
  if (!r) return std::unexpected(r.error());
  return make(*r);
}

std::expected<FrameRate, TimeError> FrameRate::make(Rational r) {
  if (r.num() <= 0) return std::unexpected(TimeError::non_positive("frame rate", r.to_string()));
  return FrameRate(r);
}

std::expected<FrameRate, TimeError> FrameRate::from_parts(std::int64_t num, std::int64_t den) {
  auto r = Rational::make(num, den);
  if (!r) return std::unexpected(r.error());
  return make(*r);
}

Rational FrameRate::frame_duration() const {
  auto d = Rational::make(r_.den(), r_.num());
  if (!d) {
    std::fputs("frame rate is positive\n", stderr);
    std::abort();
  }
  return *d;
}

std::expected<Rational, TimeError> Pts::seconds(TimeBase tb) const {
  return rational::normalize(static_cast<i128>(value) * tb.get().num(), tb.get().den(),
                             "Rational::mul");
}

std::string Pts::to_string() const { return fmt::format("Pts({})", value); }
std::string SampleTime::to_string() const { return fmt::format("SampleTime({})", value); }

}  // namespace vx_core::time
