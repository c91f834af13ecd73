#include "vx_plan/planner.hpp"

#include <algorithm>
#include <string_view>

#include "planner_steps.hpp"
#include "vx_core/digest.hpp"

namespace vx_plan::planner {

namespace steps {

std::uint64_t Setup::pad_ms(std::uint32_t base) const {
  const std::uint64_t cap = in.pause_cap_ms;
  const std::uint64_t scaled = cap <= 119 ? base * cap / 120 : base;
  return std::max({scaled, cap / 2, std::uint64_t{pp.min_pad_ms},
                   std::uint64_t{conservative ? conservative_pad_ms : 0u}});
}

bool Setup::inside_protect(std::int64_t x) const {
  return std::any_of(protect.begin(), protect.end(),
                     [&](Range r) { return r.first - margin < x && x < r.second + margin; });
}

bool Setup::inside_speech(std::int64_t x) const {
  auto it = std::upper_bound(speech.begin(), speech.end(), x,
                             [](std::int64_t v, const Range& r) { return v < r.first; });
  return it != speech.begin() && std::prev(it)->first < x && x < std::prev(it)->second;
}

std::optional<std::int64_t> Setup::speech_end_before(std::int64_t x) const {
  // Merged spans are disjoint and sorted, so their ends are sorted too.
  auto it = std::upper_bound(speech.begin(), speech.end(), x,
                             [](std::int64_t v, const Range& r) { return v < r.second; });
  if (it == speech.begin()) return std::nullopt;
  return std::prev(it)->second;
}

std::optional<std::int64_t> Setup::speech_start_after(std::int64_t x) const {
  auto it = std::lower_bound(speech.begin(), speech.end(), x,
                             [](const Range& r, std::int64_t v) { return r.first < v; });
  if (it == speech.end()) return std::nullopt;
  return it->first;
}

void merge_touching(std::vector<Range>& ranges) {
  std::vector<Range> out;
  out.reserve(ranges.size());
  for (auto r : ranges) {
    if (!out.empty() && r.first <= out.back().second)
      out.back().second = std::max(out.back().second, r.second);
    else
      out.push_back(r);
  }
  ranges = std::move(out);
}

bool overlaps(Range a, Range b) {
  return a.first < b.second && b.first < a.second;
}

}  // namespace steps

std::string PlanError::text() const {
  if (auto m = std::get_if<std::string>(&v_)) return "[planning] " + *m;
  return "[planning] time arithmetic: " + std::get<TimeError>(v_).message();
}

std::optional<vx_core::profile::PlannerParams> tight_planner(
    const vx_core::profile::PlannerParams& params, std::uint32_t cap_ms) {
  if (cap_ms > 40) return std::nullopt;
  auto p = params;
  p.min_cut_ms = std::min(p.min_cut_ms, std::max(2 * cap_ms, 10u));
  p.min_pad_ms = std::min(p.min_pad_ms, std::max(cap_ms / 2, 5u));
  p.protect_margin_ms = std::min(p.protect_margin_ms, std::max(cap_ms / 2, 5u));
  return p;
}

std::string plan_params_hash(const vx_core::profile::Profile& profile, std::uint32_t cap_ms) {
  const char cap[4] = {static_cast<char>(cap_ms & 0xff), static_cast<char>((cap_ms >> 8) & 0xff),
                       static_cast<char>((cap_ms >> 16) & 0xff),
                       static_cast<char>((cap_ms >> 24) & 0xff)};
  const auto hash = profile.params_hash();
  return vx_core::digest::blake3_hex({hash, std::string_view(cap, 4), kPlannerTag});
}

std::expected<grid::PlanGrid, PlanError> plan_grid(const PlanInputs& in) {
  const auto rate = in.track.source_rate.get();
  if (!in.frame_pts) return grid::PlanGrid(grid::SamplesGrid{std::max<std::int64_t>(in.total, 0)});
  if (in.frame_pts->empty())
    return std::unexpected(PlanError::message("the video has no frames in its index"));
  auto tb = vx_core::time::TimeBase::make(in.time_base);
  if (!tb) return std::unexpected(PlanError::time(tb.error()));
  auto sr = vx_core::time::SampleRate::make(rate);
  if (!sr) return std::unexpected(PlanError::time(sr.error()));
  const vx_core::avmap::AvClock clock{*tb, in.video_start, *sr};
  grid::PtsGrid g;
  g.pts = *in.frame_pts;
  std::sort(g.pts.begin(), g.pts.end());
  g.pts.erase(std::unique(g.pts.begin(), g.pts.end()), g.pts.end());
  if (g.pts.empty() || g.pts.back() < in.end_pts) g.pts.push_back(in.end_pts);
  g.samples.reserve(g.pts.size());
  for (auto t : g.pts) {
    auto s = clock.samples(t, vx_core::rational::Rounding::NearestEven);
    g.samples.push_back(s ? *s : 0);
  }
  return grid::PlanGrid(std::move(g));
}

std::expected<Planned, PlanError> plan(const PlanInputs& in,
                                       const vx_core::profile::Profile& profile) {
  auto grid = plan_grid(in);
  if (!grid) return std::unexpected(grid.error());
  const auto bounds = grid::bounds_of(*grid, in.total);
  steps::Setup s{in,
                 profile,
                 profile.planner,
                 in.track.source_rate.get(),
                 std::move(*grid),
                 bounds,
                 false,
                 0,
                 0,
                 0,
                 {},
                 {},
                 {}};
  if (auto tight = tight_planner(profile.planner, in.pause_cap_ms)) s.pp = *tight;
  s.conservative = in.track.thresholds.room_class == vx_core::schema::speech::RoomClass::MusicBed &&
                   profile.music_bed.conservative;
  s.conservative_pad_ms = s.conservative ? profile.music_bed.conservative_pad_ms : 0;
  s.min_cut =
      s.ms(s.conservative ? std::max(s.pp.min_cut_ms, profile.music_bed.conservative_min_cut_ms)
                          : s.pp.min_cut_ms);
  s.margin = s.ms(s.pp.protect_margin_ms);
  std::vector<Range> spans;
  for (const auto& w : in.words)
    if (w.kept && w.start < w.end) s.protect.emplace_back(w.start, w.end);
  for (const auto& r : in.track.regions)
    if (r.kind == vx_core::schema::speech::RegionKind::Speech)
      spans.emplace_back(r.start.value, r.end.value);
  spans.insert(spans.end(), s.protect.begin(), s.protect.end());
  std::sort(spans.begin(), spans.end());
  steps::merge_touching(spans);
  s.speech = std::move(spans);

  auto cands = steps::candidate_cuts(s);
  auto snapped = steps::snap_keeps(s, cands.cuts);
  if (!snapped) return std::unexpected(snapped.error());
  auto rounds = steps::verify_rounds(s, cands.no_enter, *snapped);
  return steps::assemble(s, cands, *snapped, std::move(rounds));
}

}  // namespace vx_plan::planner
