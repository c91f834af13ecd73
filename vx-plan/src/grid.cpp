#include "vx_plan/grid.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/core.h>

namespace vx_plan::grid {

using vx_core::rational::Rounding;

void broken(std::string_view what) {
  std::fprintf(stderr, "vx_plan::grid: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

CfrGrid CfrGrid::make(std::uint32_t sample_rate, Rational fps, std::int64_t offset) {
  if (sample_rate == 0 || fps.num() <= 0) broken("positive rate and fps");
  auto fs = Rational::integer(sample_rate).checked_div(fps);
  if (!fs) broken("positive rate and fps");
  return CfrGrid(*fs, offset);
}

std::int64_t CfrGrid::frame_start(std::int64_t k) const {
  auto at = Rational::integer(k).mul_round(frame_samples_, Rounding::NearestEven);
  if (!at || (offset_ > 0 && *at > INT64_MAX - offset_) ||
      (offset_ < 0 && *at < INT64_MIN - offset_))
    broken("in range");
  return offset_ + *at;
}

std::int64_t CfrGrid::frame_index(std::int64_t p) const {
  const auto rel = static_cast<vx_core::i128>(p) - offset_;
  if (rel > vx_core::kI64Max || rel < vx_core::kI64Min) broken("in range");
  auto k = Rational::integer(static_cast<std::int64_t>(rel))
               .div_round_by(frame_samples_, Rounding::Floor);
  if (!k) broken("in range");
  return *k;
}

std::int64_t CfrGrid::ceil(std::int64_t p) const {
  // Each frame start is rounded to a whole sample, so the index from the
  // exact division may be one off; searching from its neighbour is exact.
  for (std::int64_t j = frame_index(p) - 1;; ++j) {
    const auto at = frame_start(j);
    if (at >= p) return at;
  }
}

std::int64_t CfrGrid::floor(std::int64_t p) const {
  for (std::int64_t j = frame_index(p) + 1;; --j) {
    const auto at = frame_start(j);
    if (at <= p) return at;
  }
}

std::int64_t PtsGrid::ceil(std::int64_t p) const {
  auto it = std::lower_bound(samples.begin(), samples.end(), p);
  return it == samples.end() ? samples.back() : *it;
}

std::int64_t PtsGrid::floor(std::int64_t p) const {
  auto it = std::upper_bound(samples.begin(), samples.end(), p);
  return it == samples.begin() ? samples.front() : *std::prev(it);
}

std::int64_t PtsGrid::nearest(std::int64_t p) const {
  const auto f = floor(p);
  const auto c = ceil(p);
  return static_cast<vx_core::i128>(c) - p < static_cast<vx_core::i128>(p) - f ? c : f;
}

std::optional<std::size_t> PtsGrid::index_of(std::int64_t p) const {
  auto it = std::lower_bound(samples.begin(), samples.end(), p);
  if (it == samples.end() || *it != p) return std::nullopt;
  return static_cast<std::size_t>(it - samples.begin());
}

PlanGrid::PlanGrid(SamplesGrid g) : g_(g) {
  if (g.n < 0) broken(fmt::format("min > max. min = {}, max = {}", 0, g.n));
}
PlanGrid::PlanGrid(PtsGrid g) : g_(std::move(g)) {
  if (std::get<PtsGrid>(g_).samples.empty()) broken("a frame grid has edges");
}

std::int64_t PlanGrid::floor(std::int64_t p) const {
  if (auto s = std::get_if<SamplesGrid>(&g_)) return std::clamp<std::int64_t>(p, 0, s->n);
  return std::get<PtsGrid>(g_).floor(p);
}

std::int64_t PlanGrid::ceil(std::int64_t p) const {
  if (auto s = std::get_if<SamplesGrid>(&g_)) return std::clamp<std::int64_t>(p, 0, s->n);
  return std::get<PtsGrid>(g_).ceil(p);
}

std::int64_t PlanGrid::nearest(std::int64_t p) const {
  if (auto s = std::get_if<SamplesGrid>(&g_)) return std::clamp<std::int64_t>(p, 0, s->n);
  return std::get<PtsGrid>(g_).nearest(p);
}

std::optional<std::int64_t> PlanGrid::pts_at(std::int64_t p) const {
  if (auto s = std::get_if<SamplesGrid>(&g_)) {
    if (p < 0 || p > s->n) return std::nullopt;
    return p;
  }
  const auto& g = std::get<PtsGrid>(g_);
  auto i = g.index_of(p);
  if (!i) return std::nullopt;
  return g.pts[*i];
}

bool PlanGrid::has_pts(std::int64_t t) const {
  if (auto s = std::get_if<SamplesGrid>(&g_)) return t >= 0 && t <= s->n;
  const auto& pts = std::get<PtsGrid>(g_).pts;
  return std::binary_search(pts.begin(), pts.end(), t);
}

std::int64_t PlanGrid::last_edge() const {
  if (auto s = std::get_if<SamplesGrid>(&g_)) return s->n;
  return std::get<PtsGrid>(g_).samples.back();
}

std::int64_t PlanGrid::largest_step() const {
  const auto* g = pts_grid();
  if (!g || g->samples.size() < 2) return 1;
  std::int64_t step = 0;
  for (std::size_t i = 1; i < g->samples.size(); ++i)
    step = std::max(step, g->samples[i] - g->samples[i - 1]);
  return step;
}

Bounds bounds_of(const PlanGrid& grid, std::int64_t total) {
  if (const auto* g = grid.pts_grid()) {
    const auto first = g->samples.front();
    const auto last = g->samples.back();
    Bounds b;
    b.start_edge = grid.ceil(std::min(last, std::max<std::int64_t>(first, 0)));
    b.end_edge = grid.floor(std::min(last, std::max(total, b.start_edge)));
    return b;
  }
  const auto n = grid.last_edge();
  const auto end = std::min(std::max<std::int64_t>(total, 0), n);
  return Bounds{0, end == 0 ? n : end};
}

std::vector<Range> fit_ranges(const PlanGrid& grid, Bounds b, std::span<const Range> ranges) {
  std::vector<Range> out;
  out.reserve(ranges.size());
  for (auto [s, e] : ranges) {
    const auto s2 = std::max(s, b.start_edge);
    const auto e2 = std::max(grid.ceil(s2), grid.floor(std::min(e, b.end_edge)));
    if (e2 > s2) out.emplace_back(s2, e2);
  }
  return out;
}

}  // namespace vx_plan::grid
