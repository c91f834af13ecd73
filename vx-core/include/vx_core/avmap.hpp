#pragma once
// Exact mapping of kept video ranges onto audio samples: the output sample of
// each keep is its cumulative output time rounded once, so rounding never
// accumulates however many cuts an edit has.

#include <cstdint>
#include <expected>
#include <span>
#include <utility>
#include <vector>

#include "vx_core/time.hpp"

namespace vx_core::avmap {

using error::TimeError;
using rational::Rational;
using rational::Rounding;
using time::Pts;
using time::SampleRate;
using time::SampleTime;
using time::TimeBase;

struct AvClock {
  TimeBase time_base;
  Rational audio_origin;  // seconds at which audio sample 0 lies
  SampleRate rate;

  // (t × time_base − audio_origin) × rate as an unreduced fraction whose
  // denominator is time_base.den × audio_origin.den.
  std::expected<std::pair<i128, i128>, TimeError> samples_exact(std::int64_t t) const;
  std::expected<std::int64_t, TimeError> samples(std::int64_t t, Rounding mode) const;
};

struct VideoKeep {
  Pts start;
  Pts end;
};

struct AvSegment {
  Rational out_start;
  VideoKeep video;
  SampleTime audio_start;
  SampleTime audio_end;
  SampleTime out_sample;
};

std::expected<std::vector<AvSegment>, TimeError> map_keeps(const AvClock& clock,
                                                           std::span<const VideoKeep> keeps);

}  // namespace vx_core::avmap
