#include "vx_looks/corner/segments.hpp"

#include <algorithm>
#include <limits>

#include "vx_core/int128.hpp"

namespace vx_jobs::corner::render {

namespace {

using vx_core::i128;

// The nearest output frame of sample `v`, halves up; none when it does not
// fit in 64 bits.
std::optional<std::uint64_t> frame_of(std::int64_t v, std::int64_t fps_num, i128 g,
                                      std::uint64_t frames, std::uint64_t floor) {
  const i128 q = (i128{2} * fps_num * v + g) / (i128{2} * g);
  if (q > i128{std::numeric_limits<std::int64_t>::max()}) return std::nullopt;
  if (q < 0) return floor;
  return std::max(std::min(static_cast<std::uint64_t>(q), frames), floor);
}

Content content_of(const StackedSegment& s) {
  Content c;
  c.path = s.path;
  if (s.pick) {
    c.still = s.pick->cand.photo;
    c.in_point = s.pick->in_s;
    c.focus = s.pick->cand.subject;
  }
  return c;
}

}  // namespace

std::vector<Segment> segments(std::span<const StackedSegment> stacked, std::uint32_t rate,
                              std::int64_t fps_num, std::int64_t fps_den, std::uint64_t frames) {
  std::vector<Segment> out;
  const i128 g = i128{fps_den} * rate;
  std::uint64_t cursor = 0;
  if (g > 0 && fps_num > 0)
    for (const auto& s : stacked) {
      if (!s.pick) continue;
      const auto end = frame_of(s.end, fps_num, g, frames, 0).value_or(0);
      const auto start = frame_of(s.start, fps_num, g, frames, cursor).value_or(cursor);
      if (end <= start) continue;
      if (start > cursor) out.push_back({std::nullopt, cursor, start});
      out.push_back({content_of(s), start, end});
      cursor = end;
    }
  if (cursor < frames) out.push_back({std::nullopt, cursor, frames});
  return out;
}

}  // namespace vx_jobs::corner::render
