#pragma once
// Frame grids in audio sample positions: every keep edge of a plan lands on a
// boundary of one, so that picture and sound are cut at the same instant.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vx_core/rational.hpp"

namespace vx_plan::grid {

using vx_core::rational::Rational;
using Range = std::pair<std::int64_t, std::int64_t>;

// The boundary at or before a position and the one at or after it.
class FrameGrid {
 public:
  virtual ~FrameGrid() = default;
  virtual std::int64_t floor(std::int64_t p) const = 0;
  virtual std::int64_t ceil(std::int64_t p) const = 0;
};

// A constant frame rate: frame k starts at offset + k × frame_samples, each
// start rounded to the nearest sample with ties to even.
class CfrGrid final : public FrameGrid {
 public:
  // A frame rate that is not positive is the caller's fault and stops the
  // program.
  static CfrGrid make(std::uint32_t sample_rate, Rational fps, std::int64_t offset);

  Rational frame_samples() const { return frame_samples_; }
  std::int64_t offset() const { return offset_; }
  std::int64_t frame_start(std::int64_t k) const;

  std::int64_t floor(std::int64_t p) const override;
  std::int64_t ceil(std::int64_t p) const override;

 private:
  CfrGrid(Rational fs, std::int64_t offset) : frame_samples_(fs), offset_(offset) {}
  std::int64_t frame_index(std::int64_t p) const;
  Rational frame_samples_;
  std::int64_t offset_ = 0;
};

// Explicit frame edges: timestamps, strictly increasing, and their sample
// positions; the end of the last frame is an edge too.
struct PtsGrid {
  std::vector<std::int64_t> pts;
  std::vector<std::int64_t> samples;

  std::int64_t floor(std::int64_t p) const;
  std::int64_t ceil(std::int64_t p) const;
  // The nearer of floor and ceil; halfway goes to the earlier edge.
  std::int64_t nearest(std::int64_t p) const;
  std::optional<std::size_t> index_of(std::int64_t p) const;
};

// Every sample from 0 to n is a boundary.
struct SamplesGrid {
  std::int64_t n = 0;
};

// The planner's grid: a video's frame edges, or every sample for a source
// without a frame index.
class PlanGrid final : public FrameGrid {
 public:
  explicit PlanGrid(SamplesGrid g);
  explicit PlanGrid(PtsGrid g);

  std::int64_t floor(std::int64_t p) const override;
  std::int64_t ceil(std::int64_t p) const override;
  std::int64_t nearest(std::int64_t p) const;
  // The timestamp of the edge exactly at p.
  std::optional<std::int64_t> pts_at(std::int64_t p) const;
  // Whether a timestamp is one of the grid's edges.
  bool has_pts(std::int64_t t) const;

  bool frames() const { return std::holds_alternative<PtsGrid>(g_); }
  const PtsGrid* pts_grid() const { return std::get_if<PtsGrid>(&g_); }
  // n, or the last frame edge.
  std::int64_t last_edge() const;
  // The widest step between neighbouring edges; 1 without two frame edges.
  std::int64_t largest_step() const;

 private:
  std::variant<SamplesGrid, PtsGrid> g_;
};

// The first and the last usable edge: nothing outside is ever kept.
struct Bounds {
  std::int64_t start_edge = 0;
  std::int64_t end_edge = 0;
};
Bounds bounds_of(const PlanGrid& grid, std::int64_t total);

// Starts bounded to start_edge, ends floored onto the grid and bounded to
// end_edge but never before the first edge after the start; empty ranges go.
std::vector<Range> fit_ranges(const PlanGrid& grid, Bounds b, std::span<const Range> ranges);

// The program stops on a broken invariant of the grid code.
[[noreturn]] void broken(std::string_view what);

}  // namespace vx_plan::grid
