#include "vx_core/avmap.hpp"

namespace vx_core::avmap {
namespace {

constexpr std::string_view kSamples = "AvClock::samples";

bool mul(i128 a, i128 b, i128& out) { return !__builtin_mul_overflow(a, b, &out); }

}  // namespace

std::expected<std::pair<i128, i128>, TimeError> AvClock::samples_exact(std::int64_t t) const {
  const Rational tb = time_base.get();
  i128 a, b, n, d;
  if (!mul(t, tb.num(), a) || !mul(a, audio_origin.den(), a) ||
      !mul(tb.den(), audio_origin.num(), b) || __builtin_sub_overflow(a, b, &n) ||
      !mul(n, static_cast<i128>(rate.get()), n) || !mul(tb.den(), audio_origin.den(), d))
    return std::unexpected(TimeError::overflow(kSamples));
  return std::pair{n, d};
}

std::expected<std::int64_t, TimeError> AvClock::samples(std::int64_t t, Rounding mode) const {
  auto exact = samples_exact(t);
  if (!exact) return std::unexpected(exact.error());
  auto q = rational::div_round(exact->first, exact->second, mode);
  if (!q) return std::unexpected(q.error());
  if (*q < kI64Min || *q > kI64Max) return std::unexpected(TimeError::overflow(kSamples));
  return static_cast<std::int64_t>(*q);
}

std::expected<std::vector<AvSegment>, TimeError> map_keeps(const AvClock& clock,
                                                           std::span<const VideoKeep> keeps) {
  if (keeps.empty()) return std::unexpected(TimeError::bad_keeps(0, "list is empty"));
  std::vector<AvSegment> out;
  out.reserve(keeps.size());
  const Rational rate = Rational::integer(clock.rate.get());
  Rational at;  // exact output time of the current keep
  Pts previous_end;
  for (std::size_t i = 0; i < keeps.size(); ++i) {
    const Pts s = keeps[i].start, e = keeps[i].end;
    if (e <= s)
      return std::unexpected(
          TimeError::bad_keeps(i, "is empty (" + s.to_string() + ".." + e.to_string() + ")"));
    if (i > 0 && s < previous_end)
      return std::unexpected(TimeError::bad_keeps(
          i, "starts at " + s.to_string() + " before previous end " + previous_end.to_string()));

    auto first = at.mul_round(rate, Rounding::NearestEven);
    if (!first) return std::unexpected(first.error());
    // e - s cannot overflow: e > s, so the difference is positive and below 2^64;
    // a difference above 2^63 - 1 is refused as an overflow of the product.
    i128 ticks = static_cast<i128>(e.value) - s.value;
    if (ticks > kI64Max) return std::unexpected(TimeError::overflow("Rational::mul"));
    auto dur = Rational::integer(static_cast<std::int64_t>(ticks)).checked_mul(clock.time_base.get());
    if (!dur) return std::unexpected(dur.error());
    auto at_end = at.checked_add(*dur);
    if (!at_end) return std::unexpected(at_end.error());
    auto last = at_end->mul_round(rate, Rounding::NearestEven);
    if (!last) return std::unexpected(last.error());
    const std::int64_t len = *last - *first;
    auto exact = dur->checked_mul(rate);
    if (!exact) return std::unexpected(exact.error());
    // A rounded length below the exact one starts the audio a little later.
    const bool short_len = static_cast<i128>(len) * exact->den() < exact->num();
    auto start = clock.samples(s.value, short_len ? Rounding::Ceil : Rounding::Floor);
    if (!start) return std::unexpected(start.error());

    out.push_back(AvSegment{at, keeps[i], SampleTime{*start}, SampleTime{*start + len},
                            SampleTime{*first}});
    at = *at_end;
    previous_end = e;
  }
  return out;
}

}  // namespace vx_core::avmap
