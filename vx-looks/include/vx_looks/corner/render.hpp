#pragma once
// The chunked render of the speaker-in-corner layer: output frames cut into
// chunk ranges, the main video's placements restricted to one chunk, a
// failed encoder's message, overlapping B-roll picks stacked into one track
// of non-overlapping segments, and those segments as CapCut track entries.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/rational.hpp"
#include "vx_looks/corner/broll.hpp"
#include "vx_render/placement.hpp"

namespace vx_jobs::corner::render {

// Output frames first .. end − 1.
using ChunkRange = std::pair<std::int64_t, std::int64_t>;
// The ranges of chunks first .. end − 1 of `chunks` even shares of `total`;
// an empty range is left out. `chunks` is never 0.
std::vector<ChunkRange> chunk_ranges(std::int64_t total, std::int64_t chunks, std::int64_t first,
                                     std::int64_t end);

// "the encoder failed: " and the first three lines of the encoder's error
// output joined with spaces.
std::string encoder_error(std::string_view error_output);

// The placements that overlap the chunk t0 .. t0 + d, re-timed to the chunk
// and clipped to it.
std::vector<vx_render::video::MainPlace> spans_in_chunk(
    std::span<const vx_render::video::MainPlace> spans, double t0, double d);

// Times count steps of the track's rate.
struct StackItem {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::uint32_t priority = 0;
  broll::Pick pick;
  std::filesystem::path path;
};
// Each item's start and end, in item order.
std::vector<std::int64_t> breakpoints(std::span<const StackItem> items);

struct StackInterval {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::size_t item = 0;  // position in the item list
  friend bool operator==(const StackInterval&, const StackInterval&) = default;
};
// Between each pair of distinct breakpoints, the covering item of greatest
// priority (the later one at equal priority); runs of one item merged.
std::vector<StackInterval> stack_intervals(std::span<const StackItem> items);

struct StackedSegment {
  std::optional<broll::Pick> pick;  // none for an empty segment
  std::filesystem::path path;
  std::int64_t start = 0;
  std::int64_t end = 0;
  friend bool operator==(const StackedSegment&, const StackedSegment&) = default;
};
// One segment per interval; a footage pick's in point moves on by however
// far into its item the interval starts.
std::vector<StackedSegment> stacked_segments(std::span<const StackInterval> intervals,
                                             std::span<const StackItem> items,
                                             vx_core::rational::Rational rate);

// Overlapping picks as one track of non-overlapping segments.
std::vector<StackedSegment> stack(std::span<const StackItem> items,
                                  vx_core::rational::Rational rate);

struct TrackEntry {
  std::filesystem::path path;
  std::int64_t source_in_us = 0;
  std::int64_t start_us = 0;
  std::int64_t duration_us = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool photo = false;
  friend bool operator==(const TrackEntry&, const TrackEntry&) = default;
};
// None for an empty segment; an error for a rate of 0 or a time that does
// not fit in microseconds.
std::expected<std::optional<TrackEntry>, std::string> track_entry(const StackedSegment& segment,
                                                                  vx_core::rational::Rational rate);
std::expected<std::vector<TrackEntry>, std::string> track_entries(
    std::span<const StackedSegment> segments, vx_core::rational::Rational rate);

}  // namespace vx_jobs::corner::render
