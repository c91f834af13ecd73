#include "vx_looks/corner/render.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vx_core/int128.hpp"
#include "vx_media/error.hpp"

namespace vx_jobs::corner::render {

std::vector<ChunkRange> chunk_ranges(std::int64_t total, std::int64_t chunks, std::int64_t first,
                                     std::int64_t end) {
  std::vector<ChunkRange> out;
  if (chunks <= 0) return out;
  for (std::int64_t k = first; k < end; ++k) {
    const std::int64_t from = k * total / chunks;
    const std::int64_t to = (k + 1) * total / chunks;
    if (from < to) out.emplace_back(from, to);
  }
  return out;
}

std::string encoder_error(std::string_view error_output) {
  const std::string text = vx_media::error::lossy_utf8(error_output);
  std::string joined;
  std::size_t at = 0;
  for (int line = 0; line < 3 && at < text.size(); ++line) {
    std::size_t stop = text.find('\n', at);
    const bool last = stop == std::string::npos;
    if (last) stop = text.size();
    std::string_view piece(text.data() + at, stop - at);
    if (!last && piece.ends_with('\r')) piece.remove_suffix(1);
    if (line > 0) joined += ' ';
    joined += piece;
    at = stop + 1;
  }
  return "the encoder failed: " + joined;
}

std::vector<vx_render::video::MainPlace> spans_in_chunk(
    std::span<const vx_render::video::MainPlace> spans, double t0, double d) {
  std::vector<vx_render::video::MainPlace> out;
  for (const auto& s : spans)
    if (s.start < t0 + d && s.end > t0)
      out.push_back({std::max(s.start - t0, 0.0), std::min(s.end - t0, d), s.place});
  return out;
}

std::vector<std::int64_t> breakpoints(std::span<const StackItem> items) {
  std::vector<std::int64_t> out;
  out.reserve(items.size() * 2);
  for (const auto& it : items) {
    out.push_back(it.start);
    out.push_back(it.end);
  }
  return out;
}

std::vector<StackInterval> stack_intervals(std::span<const StackItem> items) {
  auto points = breakpoints(items);
  std::ranges::sort(points);
  points.erase(std::unique(points.begin(), points.end()), points.end());
  std::vector<StackInterval> out;
  for (std::size_t p = 0; p + 1 < points.size(); ++p) {
    const std::int64_t f = points[p];
    const std::int64_t e = points[p + 1];
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].start <= f && items[i].end >= e &&
          (!chosen || items[i].priority >= items[*chosen].priority))
        chosen = i;
    if (!chosen) continue;
    if (!out.empty() && out.back().item == *chosen && out.back().end == f)
      out.back().end = e;
    else
      out.push_back({f, e, *chosen});
  }
  return out;
}

std::vector<StackedSegment> stacked_segments(std::span<const StackInterval> intervals,
                                             std::span<const StackItem> items,
                                             vx_core::rational::Rational rate) {
  std::vector<StackedSegment> out;
  for (const auto& iv : intervals) {
    const auto& item = items[iv.item];
    broll::Pick pick = item.pick;
    if (!pick.cand.photo && rate.num() != 0)
      pick.in_s += static_cast<double>(iv.start - item.start) * static_cast<double>(rate.den()) /
                   static_cast<double>(rate.num());
    out.push_back({std::move(pick), item.path, iv.start, iv.end});
  }
  return out;
}

std::vector<StackedSegment> stack(std::span<const StackItem> items,
                                  vx_core::rational::Rational rate) {
  const auto intervals = stack_intervals(items);
  return stacked_segments(intervals, items, rate);
}

namespace {

// Steps of the rate as whole microseconds, truncated.
std::optional<std::int64_t> render_micros_at(std::int64_t steps, vx_core::rational::Rational rate) {
  using vx_core::i128;
  const i128 us = static_cast<i128>(steps) * 1'000'000 * rate.den() / rate.num();
  if (us > std::numeric_limits<std::int64_t>::max() ||
      us < std::numeric_limits<std::int64_t>::min())
    return std::nullopt;
  return static_cast<std::int64_t>(us);
}

}  // namespace

std::expected<std::optional<TrackEntry>, std::string> track_entry(
    const StackedSegment& segment, vx_core::rational::Rational rate) {
  if (!segment.pick) return std::optional<TrackEntry>{};
  if (rate.num() == 0) return std::unexpected("a track rate of 0 steps per second");
  const auto start = render_micros_at(segment.start, rate);
  const auto end = render_micros_at(segment.end, rate);
  if (!start || !end) return std::unexpected("a segment time too large for the track");
  const auto& pick = *segment.pick;
  const double in_us = pick.cand.photo ? 0.0 : std::round(pick.in_s * 1'000'000.0);
  return TrackEntry{segment.path,    static_cast<std::int64_t>(in_us),
                    *start,          *end - *start,
                    pick.cand.width, pick.cand.height,
                    pick.cand.photo};
}

std::expected<std::vector<TrackEntry>, std::string> track_entries(
    std::span<const StackedSegment> segments, vx_core::rational::Rational rate) {
  std::vector<TrackEntry> out;
  for (const auto& s : segments) {
    auto entry = track_entry(s, rate);
    if (!entry) return std::unexpected(entry.error());
    if (*entry) out.push_back(**entry);
  }
  return out;
}

}  // namespace vx_jobs::corner::render
