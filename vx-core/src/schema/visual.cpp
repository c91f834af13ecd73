#include "vx_core/schema/visual.hpp"

#include <algorithm>

namespace vx_core::schema::visual {

using rational::Rational;
using rational::Rounding;

std::expected<std::optional<std::pair<SampleTime, SampleTime>>, error::TimeError> event_samples(
    Rational start, Rational end, Rational audio_start, SampleRate rate) {
  const Rational hz = Rational::integer(rate.get());
  auto from_s = start.checked_sub(audio_start);
  if (!from_s) return std::unexpected(from_s.error());
  auto from = from_s->mul_round(hz, Rounding::Floor);
  if (!from) return std::unexpected(from.error());
  auto to_s = end.checked_sub(audio_start);
  if (!to_s) return std::unexpected(to_s.error());
  auto to = to_s->mul_round(hz, Rounding::Ceil);
  if (!to) return std::unexpected(to.error());
  // An event seen before the audio starts begins at the audio's first sample.
  const std::int64_t first = std::max<std::int64_t>(*from, 0);
  const std::int64_t last = std::max<std::int64_t>(*to, 0);
  if (last <= first) return std::optional<std::pair<SampleTime, SampleTime>>{};
  return std::optional{std::pair{SampleTime{first}, SampleTime{last}}};
}

}  // namespace vx_core::schema::visual
