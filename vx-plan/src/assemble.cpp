// The last phase of planning: the final keeps become the edit plan, with
// labelled cuts, measured seams, breath gains and provenance, then checked.

#include <algorithm>
#include <numeric>

#include <fmt/core.h>

#include "planner_steps.hpp"

namespace vx_plan::planner::steps {

namespace {

using vx_core::schema::plan::Category;
using vx_core::schema::plan::Cut;
using vx_core::schema::plan::Keep;
using vx_core::schema::plan::Seam;
using vx_core::schema::plan::SeamStatus;
using vx_core::time::SampleTime;

struct Piece {
  Range r;
  bool in_clip = false;
};

std::vector<Piece> split_at_clips(Range cut, std::span<const Range> outside) {
  if (outside.empty()) return {Piece{cut, false}};
  std::vector<Range> clips;
  for (auto [a, b] : outside) {
    Range c{std::max(a, cut.first), std::min(b, cut.second)};
    if (c.first < c.second) clips.push_back(c);
  }
  std::sort(clips.begin(), clips.end());
  std::vector<Piece> out;
  auto q = cut.first;
  for (auto [a, b] : clips) {
    if (q < a) out.push_back({{q, a}, false});
    out.push_back({{std::max(a, q), b}, true});
    q = std::max(q, b);
  }
  if (q < cut.second) out.push_back({{q, cut.second}, false});
  return out;
}

std::int64_t overlap_of(Range piece, const PlannedCut& c) {
  return std::min(piece.second, c.a_out) - std::max(piece.first, c.a_in);
}

const PlannedCut* source_of(const Candidates& cands, const Piece& p) {
  if (!cands.outside.empty()) {
    const auto& group = p.in_clip ? cands.outside_cuts : cands.other_cuts;
    const PlannedCut* best = nullptr;
    for (const auto& c : group) {
      const auto ov = overlap_of(p.r, c);
      if (!best) {
        if (ov > 0) best = &c;
        continue;
      }
      const auto key = std::pair(c.origin != CutOrigin::Pause, ov);
      const auto best_key = std::pair(best->origin != CutOrigin::Pause, overlap_of(p.r, *best));
      if (key >= best_key) best = &c;
    }
    if (!best && p.in_clip && !cands.outside_cuts.empty()) best = &cands.outside_cuts.front();
    return best;
  }
  const PlannedCut* best = nullptr;
  std::int64_t best_ov = 0;
  for (const auto& c : cands.cuts) {
    const auto ov = std::max<std::int64_t>(overlap_of(p.r, c), 0);
    if (!best || ov >= best_ov) {
      best = &c;
      best_ov = ov;
    }
  }
  return best;
}

std::uint32_t ms_half_up(std::int64_t d, std::uint32_t rate) {
  const auto ms = (static_cast<vx_core::i128>(d) * 1000 + rate / 2) / rate;
  return ms > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(ms);
}

}  // namespace

std::expected<Planned, PlanError> assemble(Setup& s, const Candidates& cands,
                                           const Snapped& snapped, Rounds rounds) {
  const auto rate = s.rate;
  std::vector<vx_core::avmap::VideoKeep> video;
  video.reserve(rounds.keeps.size());
  for (auto [a, b] : rounds.keeps) {
    auto ta = s.grid.pts_at(a);
    if (!ta)
      return std::unexpected(
          PlanError::message(fmt::format("edge {} is not on a frame boundary", a)));
    auto tb = s.grid.pts_at(b);
    if (!tb)
      return std::unexpected(
          PlanError::message(fmt::format("edge {} is not on a frame boundary", b)));
    video.push_back({vx_core::time::Pts{*ta}, vx_core::time::Pts{*tb}});
  }
  auto sr = vx_core::time::SampleRate::make(rate);
  if (!sr) return std::unexpected(PlanError::time(sr.error()));
  auto tb = s.grid.frames() ? vx_core::time::TimeBase::make(s.in.time_base)
                            : vx_core::time::TimeBase::from_parts(1, rate);
  if (!tb) return std::unexpected(PlanError::time(tb.error()));
  auto fps = s.grid.frames() ? vx_core::time::FrameRate::make(s.in.fps)
                             : vx_core::time::FrameRate::from_parts(rate, 1);
  if (!fps) return std::unexpected(PlanError::time(fps.error()));
  const vx_core::avmap::AvClock clock{*tb, s.in.video_start, *sr};
  auto mapped = vx_core::avmap::map_keeps(clock, video);
  if (!mapped) return std::unexpected(PlanError::time(mapped.error()));

  EditPlan plan;
  plan.version = 1;
  plan.source_rate = *sr;
  plan.fps = *fps;
  plan.media_blake3 = s.in.media_blake3;
  for (const auto& seg : *mapped)
    plan.keeps.push_back(
        Keep{seg.audio_start, seg.audio_end, seg.video.start.value, seg.video.end.value});

  std::vector<Range> cut_ranges;
  auto p = s.bounds.start_edge;
  for (const auto& k : plan.keeps) {
    if (p < k.a_in.value) cut_ranges.emplace_back(p, k.a_in.value);
    p = k.a_out.value;
  }
  if (p < s.bounds.end_edge) cut_ranges.emplace_back(p, s.bounds.end_edge);

  const auto& pinned = snapped.pinned_edges;
  auto near_pinned = [&](std::int64_t x) {
    return std::any_of(pinned.begin(), pinned.end(), [&](std::int64_t y) {
      return static_cast<vx_core::i128>(x) - y < 2 && static_cast<vx_core::i128>(y) - x < 2;
    });
  };
  for (auto range : cut_ranges) {
    for (const auto& piece : split_at_clips(range, cands.outside)) {
      Cut c;
      c.a_in = SampleTime{piece.r.first};
      c.a_out = SampleTime{piece.r.second};
      c.enabled = true;
      const auto* src = source_of(cands, piece);
      const bool used = src && (piece.in_clip || std::max(piece.r.first, src->a_in) <
                                                     std::min(piece.r.second, src->a_out));
      if (used) {
        c.signals = src->signals;
        c.note = src->note;
        c.word_range = src->word_range;
        c.tier = src->tier;
        c.origin = src->origin;
        c.label = src->label;
      } else {
        c.signals = {"acoustic: no speech", "transcript: no words"};
        c.tier = Tier::Auto;
        c.origin = CutOrigin::Pause;
        c.label = CutLabel::Pause;
      }
      if (near_pinned(piece.r.first) || near_pinned(piece.r.second)) {
        constexpr std::string_view kTight = "user: tight cut through speech";
        if (std::find(c.signals.begin(), c.signals.end(), kTight) == c.signals.end())
          c.signals.emplace_back(kTight);
        c.note = "Tight cut — listen to check";
      }
      c.category = vx_core::schema::plan::category_of(c.label);
      plan.cuts.push_back(std::move(c));
    }
  }

  const auto max_xfade =
      s.ms(s.conservative ? std::min(s.profile.music_bed.conservative_xfade_ms, 10u)
                          : s.profile.audio.xfade_ms);
  const auto min_xfade = s.ms(s.profile.audio.xfade_min_ms);
  auto moves_of = [](const verifier::KeepReport* r, verifier::Edge e) {
    if (!r) return std::uint64_t{0};
    return static_cast<std::uint64_t>(
        std::count_if(r->moves.begin(), r->moves.end(),
                      [&](const verifier::EdgeMove& m) { return m.edge == e; }));
  };
  for (std::size_t i = 0; i + 1 < plan.keeps.size(); ++i) {
    const auto L = plan.keeps[i].a_out.value;
    const auto R = plan.keeps[i + 1].a_in.value;
    Seam seam;
    seam.at_output_sample = (*mapped)[i + 1].out_sample.value;
    if (!s.inside_speech(L))
      if (auto t = s.speech_end_before(L)) seam.left_tail_ms = ms_half_up(L - *t, rate);
    if (!s.inside_speech(R))
      if (auto h = s.speech_start_after(R)) seam.right_head_ms = ms_half_up(*h - R, rate);
    vx_core::i128 xfade = 0;
    if (std::find(pinned.begin(), pinned.end(), L) != pinned.end() ||
        std::find(pinned.begin(), pinned.end(), R) != pinned.end()) {
      xfade = s.ms(20);
    } else {
      vx_core::i128 room = INT64_MAX;
      if (auto h = s.speech_start_after(L)) room = std::min<vx_core::i128>(room, *h - L);
      if (auto t = s.speech_end_before(R)) room = std::min<vx_core::i128>(room, R - *t);
      xfade = std::max<vx_core::i128>(std::min<vx_core::i128>(2 * room, max_xfade), min_xfade);
    }
    seam.xfade_samples = xfade < 0 || xfade > UINT32_MAX ? 0 : static_cast<std::uint32_t>(xfade);
    const auto* left = i < rounds.reports.size() ? &rounds.reports[i] : nullptr;
    const auto* right = i + 1 < rounds.reports.size() ? &rounds.reports[i + 1] : nullptr;
    seam.verifier_moves = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        moves_of(left, verifier::Edge::Out) + moves_of(right, verifier::Edge::In), UINT32_MAX));
    seam.status = SeamStatus::Ok;
    if (left) seam.status = std::max(seam.status, left->status);
    if (right) seam.status = std::max(seam.status, right->status);
    plan.seams.push_back(seam);
  }

  if (s.profile.breath.mode == vx_core::profile::BreathMode::Attenuate) {
    for (const auto& r : s.in.track.regions) {
      if (r.kind != vx_core::schema::speech::RegionKind::Breath) continue;
      const bool inside = std::any_of(plan.keeps.begin(), plan.keeps.end(), [&](const Keep& k) {
        return k.a_in <= r.start && r.end <= k.a_out;
      });
      if (inside) plan.gains.push_back({r.start, r.end, s.profile.breath.attenuate_db});
    }
  }
  plan.provenance.params_hash = plan_params_hash(s.profile, s.in.pause_cap_ms);

  if (auto bad = check_invariants(plan, s.grid, clock); !bad.empty())
    return std::unexpected(
        PlanError::message(fmt::format("invariant violated: {}", fmt::join(bad, "; "))));
  if (auto bad =
          check_protection(plan, s.protect, s.margin, pinned, s.grid.pts_at(s.bounds.start_edge),
                           s.grid.pts_at(s.bounds.end_edge));
      !bad.empty())
    return std::unexpected(
        PlanError::message(fmt::format("protection violated: {}", fmt::join(bad, "; "))));

  Planned out;
  out.plan = std::move(plan);
  out.reports = std::move(rounds.reports);
  out.planned_keeps = snapped.keeps;
  out.warnings = std::move(s.warnings);
  return out;
}

}  // namespace vx_plan::planner::steps
