#include "vx_core/schema/transcript.hpp"

#include <algorithm>
#include <limits>

#include "vx_core/int128.hpp"

namespace vx_core::schema::transcript {

std::uint32_t pause_after_ms(SampleTime end, std::optional<SampleTime> next_start,
                             std::span<const std::pair<SampleTime, SampleTime>> speech,
                             std::int64_t audio_len, SampleRate rate) {
  const std::int64_t e = end.value;
  std::int64_t speech_at = audio_len;
  for (const auto& [from, to] : speech) {
    if (from.value <= e && e < to.value) {
      speech_at = e;
      break;
    }
    if (from.value > e) speech_at = std::min(speech_at, from.value);
  }
  const std::int64_t next = next_start ? next_start->value : audio_len;
  const std::int64_t until = std::min({next, speech_at, audio_len});
  if (until <= e) return 0;
  const i128 ms = (static_cast<i128>(until) - e) * 1000 / rate.get();
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  return ms > kMax ? kMax : static_cast<std::uint32_t>(ms);
}

}  // namespace vx_core::schema::transcript
