// The second and third phases of planning: keeps between the cuts, put on the
// frame grid, then checked by the seam verifier until protection holds.

#include <algorithm>
#include <limits>

#include "planner_steps.hpp"

namespace vx_plan::planner::steps {

namespace {

bool contains(std::span<const std::int64_t> xs, std::int64_t x) {
  return std::find(xs.begin(), xs.end(), x) != xs.end();
}

// Of the two boundaries around x, the one where the RMS level is lower;
// the earlier one on a tie.
std::int64_t quieter_edge(const Setup& s, std::int64_t x) {
  const auto f = s.grid.floor(x);
  const auto c = s.grid.ceil(x);
  const auto& rms = s.in.levels.rms;
  const auto hop = std::max<std::int64_t>(s.in.levels.hop, 1);
  auto level = [&](std::int64_t q) {
    const auto i = static_cast<std::size_t>(std::max<std::int64_t>(q, 0) / hop);
    return i < rms.size() ? static_cast<double>(rms[i]) : std::numeric_limits<double>::infinity();
  };
  return level(c) >= level(f) ? f : c;
}

}  // namespace

std::expected<Snapped, PlanError> snap_keeps(const Setup& s, std::span<const PlannedCut> cuts) {
  std::vector<Range> raw;
  auto p = s.bounds.start_edge;
  for (const auto& c : cuts) {
    if (p < c.a_in) raw.emplace_back(p, c.a_in);
    p = std::max(p, c.a_out);
  }
  if (p < s.bounds.end_edge) raw.emplace_back(p, s.bounds.end_edge);
  if (raw.empty())
    return std::unexpected(PlanError::message("the plan would remove the whole file"));

  std::vector<std::int64_t> pinned;
  for (const auto& c : cuts) {
    if (c.pin[0]) pinned.push_back(c.a_in);
    if (c.pin[1]) pinned.push_back(c.a_out);
  }
  Snapped out;
  auto snap = [&](std::int64_t x, bool start) {
    if (!contains(pinned, x)) return start ? s.grid.floor(x) : s.grid.ceil(x);
    const auto to = contains(s.in.exact, x) ? s.grid.nearest(x) : quieter_edge(s, x);
    out.pinned_edges.push_back(to);
    return to;
  };
  std::vector<Range> keeps;
  keeps.reserve(raw.size());
  for (auto [a, b] : raw) {
    const auto sa = snap(a, true);
    const auto sb = snap(b, false);
    keeps.emplace_back(sa, sb);
  }

  // Outward snapping adds up to a frame each side of a seam; give it back
  // where the kept pause would then be longer than the cap.
  const auto cap = s.ms(s.in.pause_cap_ms);
  const auto pad_floor = s.ms(std::max(s.pp.min_pad_ms, s.conservative_pad_ms));
  const auto allowed = static_cast<vx_core::i128>(s.grid.largest_step()) + cap;
  for (std::size_t i = 0; i + 1 < keeps.size(); ++i) {
    const auto e = keeps[i].second;
    const auto st = keeps[i + 1].first;
    const auto t = s.speech_end_before(e).value_or(e);
    const auto h = s.speech_start_after(st).value_or(st);
    const auto silence = static_cast<vx_core::i128>(e) - t + (h - st);
    if (silence <= allowed || contains(out.pinned_edges, e) || contains(out.pinned_edges, st))
      continue;
    const auto a = s.grid.nearest(raw[i].second);
    const auto before = s.speech_end_before(a);
    if (!(before && a - *before < pad_floor) && !s.inside_protect(a) && !s.inside_speech(a) &&
        a > keeps[i].first)
      keeps[i].second = a;
    const auto b = s.grid.nearest(raw[i + 1].first);
    const auto after = s.speech_start_after(b);
    if (!(after && *after - b < pad_floor) && !s.inside_protect(b) && !s.inside_speech(b) &&
        b < keeps[i + 1].second)
      keeps[i + 1].first = b;
  }
  merge_touching(keeps);
  out.keeps = std::move(keeps);
  return out;
}

namespace {

// Verifier calls a planning run makes at most.
constexpr std::uint32_t kRounds = 6;

std::vector<verifier::KeepReport> regroup(const std::vector<Range>& finals,
                                          const verifier::Verified& v) {
  std::vector<verifier::KeepReport> out;
  out.reserve(finals.size());
  const auto n = std::min(v.reports.size(), v.keeps.size());
  for (auto [s, e] : finals) {
    verifier::KeepReport r;
    bool first = true;
    for (std::size_t i = 0; i < n; ++i) {
      const auto a = v.keeps[i].a_in.value;
      const auto b = v.keeps[i].a_out.value;
      if (!(a < e && std::max(b, a + 1) > s)) continue;
      const auto& got = v.reports[i];
      if (first) {
        r.original = got.original;
        r.merged = got.merged;
        r.status = got.status;
        first = false;
      }
      r.moves.insert(r.moves.end(), got.moves.begin(), got.moves.end());
      r.flags.insert(r.flags.end(), got.flags.begin(), got.flags.end());
      r.status = std::max(r.status, got.status);
    }
    if (first) r.original = {vx_core::time::SampleTime{s}, vx_core::time::SampleTime{e}};
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

Rounds verify_rounds(const Setup& s, std::span<const Range> no_enter, const Snapped& snapped) {
  const auto& exempt = snapped.pinned_edges;
  const auto end = std::max(s.bounds.end_edge, s.grid.last_edge());
  const auto& th = s.in.track.thresholds;
  const auto m = s.margin;
  const auto start_edge = s.bounds.start_edge;
  const auto end_edge = s.bounds.end_edge;

  auto keeps = snapped.keeps;
  verifier::Verified last;
  for (std::uint32_t round = 0;; ++round) {
    std::vector<verifier::AudioKeep> audio;
    audio.reserve(keeps.size());
    for (auto [a, b] : keeps)
      audio.push_back({vx_core::time::SampleTime{a}, vx_core::time::SampleTime{b}});
    last = verifier::verify(audio, s.in.levels, no_enter, exempt, s.grid, th.lo_db, th.hf_lo_db,
                            end, s.profile.verifier);
    std::vector<Range> got;
    got.reserve(last.keeps.size());
    for (const auto& k : last.keeps) got.emplace_back(k.a_in.value, k.a_out.value);
    auto fitted = grid::fit_ranges(s.grid, s.bounds, got);

    std::vector<Range> joined;
    for (auto r : fitted) {
      if (!joined.empty() && static_cast<vx_core::i128>(r.first) - joined.back().second < s.min_cut)
        joined.back().second = std::max(joined.back().second, r.second);
      else
        joined.push_back(r);
    }

    auto guarded = joined;
    for (std::size_t pass = 0; pass <= s.protect.size(); ++pass) {
      bool moved = false;
      for (auto [ws, we] : s.protect) {
        if (std::none_of(guarded.begin(), guarded.end(), [&](Range k) {
              return overlaps(k, {ws, we});
            }))
          continue;
        for (auto& k : guarded) {
          if (start_edge < k.first && ws - m < k.first && k.first < we + m &&
              !contains(exempt, k.first)) {
            const auto to = s.grid.floor(std::max(ws - m, start_edge));
            moved = moved || to != k.first;
            k.first = to;
          }
          if (k.second < end_edge && ws - m < k.second && k.second < we + m &&
              !contains(exempt, k.second)) {
            const auto to = s.grid.ceil(std::min(we + m, end_edge));
            moved = moved || to != k.second;
            k.second = to;
          }
        }
      }
      std::sort(guarded.begin(), guarded.end());
      merge_touching(guarded);
      if (!moved) break;
    }

    const bool settled = guarded == joined;
    if (settled || round + 1 == kRounds || guarded.empty()) {
      Rounds out;
      out.reports = regroup(guarded, last);
      // The last protection pass widened keeps that no verifier call has
      // listened to since: their new edges may still cut into sound.
      if (!settled)
        for (std::size_t i = 0; i < guarded.size(); ++i)
          if (std::find(joined.begin(), joined.end(), guarded[i]) == joined.end()) {
            out.reports[i].flags.push_back(verifier::still_moving(kRounds));
            out.reports[i].status = vx_core::schema::plan::SeamStatus::Flagged;
          }
      out.keeps = std::move(guarded);
      return out;
    }
    keeps = std::move(guarded);
  }
}

}  // namespace vx_plan::planner::steps
