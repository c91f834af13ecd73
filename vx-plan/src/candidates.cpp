// The first phase of planning: the planner's own pause cuts and the cut
// requests, reconciled into one sorted list of non-overlapping cuts.

#include <algorithm>
#include <string_view>

#include <fmt/core.h>

#include "planner_steps.hpp"

namespace vx_plan::planner::steps {

namespace {

using vx_core::schema::speech::Region;
using vx_core::schema::speech::RegionKind;

constexpr std::string_view kForcedByHand = "user: forced by hand";

// Cuts `hole` out of every cut it overlaps; a pin survives only on an edge
// that is still the `from` cut's own.
void subtract_range(std::vector<PlannedCut>& cuts, Range hole) {
  std::vector<PlannedCut> out;
  out.reserve(cuts.size() + 1);
  for (auto& c : cuts) {
    if (!(hole.first < c.a_out && c.a_in < hole.second)) {
      out.push_back(std::move(c));
      continue;
    }
    if (c.a_in < hole.first) {
      auto before = c;
      before.a_out = hole.first;
      before.pin[1] = false;
      out.push_back(std::move(before));
    }
    if (hole.second < c.a_out) {
      auto after = c;
      after.a_in = hole.second;
      after.pin[0] = false;
      out.push_back(std::move(after));
    }
  }
  cuts = std::move(out);
}

void take_reason(PlannedCut& into, const PlannedCut& from) {
  into.signals = from.signals;
  into.note = from.note;
  into.word_range = from.word_range;
  into.tier = from.tier;
  into.origin = from.origin;
  into.label = from.label;
}

bool forced_by_hand(const PlannedCut& c) {
  return c.origin == CutOrigin::User &&
         std::find(c.signals.begin(), c.signals.end(), kForcedByHand) != c.signals.end();
}

PlannedCut pause_cut(std::int64_t a_in, std::int64_t a_out) {
  PlannedCut c;
  c.signals = {"acoustic: no speech", "transcript: no words"};
  c.a_in = a_in;
  c.a_out = a_out;
  c.tier = Tier::Auto;
  c.origin = CutOrigin::Pause;
  c.label = CutLabel::Pause;
  return c;
}

void add_pause_cuts(Setup& s, std::vector<PlannedCut>& cuts) {
  std::vector<const Region*> speech;
  for (const auto& r : s.in.track.regions)
    if (r.kind == RegionKind::Speech) speech.push_back(&r);
  if (speech.empty()) {
    s.warnings.emplace_back("no speech found: nothing to cut");
    return;
  }
  const auto threshold = s.ms(std::uint64_t{s.in.pause_cap_ms} + s.pp.pause_slack_ms);
  auto head = [&](const Region& r) {
    return s.ms(s.pad_ms(r.soft_onset ? s.pp.head_pad_soft_ms : s.pp.head_pad_ms));
  };
  auto tail = [&](const Region& r) {
    return s.ms(s.pad_ms(r.soft_offset ? s.pp.tail_pad_soft_ms : s.pp.tail_pad_ms));
  };
  const auto start = s.bounds.start_edge;
  const auto end = s.bounds.end_edge;
  if (speech.front()->start.value - start > threshold)
    cuts.push_back(pause_cut(start, speech.front()->start.value - head(*speech.front())));
  for (std::size_t i = 1; i < speech.size(); ++i) {
    const auto& r = *speech[i - 1];
    const auto& n = *speech[i];
    if (n.start.value - r.end.value > threshold)
      cuts.push_back(pause_cut(r.end.value + tail(r), n.start.value - head(n)));
  }
  if (end - speech.back()->end.value > threshold)
    cuts.push_back(pause_cut(speech.back()->end.value + tail(*speech.back()), end));
}

void add_requests(const Setup& s, std::vector<PlannedCut>& cuts) {
  const auto& keep = s.in.keep_ranges;
  for (const auto& req : s.in.requests) {
    const bool carved =
        req.origin != CutOrigin::User && std::any_of(keep.begin(), keep.end(), [&](Range k) {
          return overlaps(k, {req.a_in, req.a_out});
        });
    if (!carved) {
      cuts.push_back(req);
      continue;
    }
    std::vector<PlannedCut> pieces{req};
    for (auto k : keep) subtract_range(pieces, k);
    cuts.insert(cuts.end(), pieces.begin(), pieces.end());
  }
}

// A cut that is not the planner's own steps back from kept words unless its
// edge is pinned; a word wholly inside it is meant to go.
void step_back(const Setup& s, PlannedCut& c) {
  if (c.pin[0] && c.pin[1]) return;
  const auto m = s.margin;
  for (std::size_t pass = 0; pass <= s.protect.size(); ++pass) {
    bool moved = false;
    for (auto [ws, we] : s.protect) {
      if (ws >= c.a_in && we <= c.a_out) continue;
      if (!c.pin[0] && ws - m < c.a_in && c.a_in < we + m) {
        c.a_in = we + m;
        moved = true;
      }
      if (!c.pin[1] && ws - m < c.a_out && c.a_out < we + m) {
        c.a_out = ws - m;
        moved = true;
        if (c.a_out <= c.a_in) return;  // collapsed: dropped with the short cuts
      }
    }
    if (!moved) return;
  }
}

std::vector<PlannedCut> merge_cuts(std::vector<PlannedCut> cuts) {
  std::vector<PlannedCut> out;
  out.reserve(cuts.size());
  for (auto& c : cuts) {
    if (out.empty() || c.a_in > out.back().a_out) {
      out.push_back(std::move(c));
      continue;
    }
    auto& m = out.back();
    if (c.a_out > m.a_out) {
      m.a_out = c.a_out;
      m.pin[1] = c.pin[1];
    } else if (c.a_out == m.a_out) {
      m.pin[1] = m.pin[1] || c.pin[1];
    }
    if ((forced_by_hand(m) && c.origin == CutOrigin::Pause) ||
        (forced_by_hand(c) && m.origin == CutOrigin::Pause))
      m.pin = {true, true};
    if (m.origin == CutOrigin::Pause && c.origin != CutOrigin::Pause) take_reason(m, c);
  }
  return out;
}

std::vector<PlannedCut> keep_min_keeps(const Setup& s, std::vector<PlannedCut> cuts) {
  const auto min_keep = s.ms(s.pp.min_keep_ms);
  std::vector<PlannedCut> out;
  out.reserve(cuts.size());
  auto e0 = s.bounds.start_edge;
  for (auto& c : cuts) {
    const auto keep = static_cast<vx_core::i128>(c.a_in) - e0;
    if (!(keep >= 1 && keep < min_keep)) {
      e0 = c.a_out;
      out.push_back(std::move(c));
      continue;
    }
    bool word_there = false;
    if (!out.empty()) {
      const Range between{e0, c.a_in};
      const Range prev{out.back().a_in, out.back().a_out};
      const Range self{c.a_in, c.a_out};
      word_there = std::any_of(s.protect.begin(), s.protect.end(), [&](Range w) {
        return overlaps(w, between) && !overlaps(w, prev) && !overlaps(w, self);
      });
    }
    if (!out.empty() && !word_there) {
      auto& p = out.back();
      p.a_out = c.a_out;
      p.pin[1] = c.pin[1];
      if (p.origin == CutOrigin::Pause && c.origin != CutOrigin::Pause) take_reason(p, c);
      e0 = p.a_out;
    } else if (c.origin != CutOrigin::Pause) {
      e0 = c.a_out;
      out.push_back(std::move(c));
    }
  }
  return out;
}

}  // namespace

Candidates candidate_cuts(Setup& s) {
  Candidates out;
  const auto& mb = s.profile.music_bed;
  if (s.conservative)
    s.warnings.push_back(fmt::format(
        "Music under the speech: cutting conservatively (pads ≥ {} ms, no cut under {} ms). "
        "Listen to the seams.",
        mb.conservative_pad_ms, mb.conservative_min_cut_ms));
  else if (s.in.track.thresholds.room_class == vx_core::schema::speech::RoomClass::MusicBed)
    s.warnings.emplace_back("Music under the speech: listen to the seams.");

  auto& cuts = out.cuts;
  add_pause_cuts(s, cuts);
  for (auto k : s.in.keep_ranges) subtract_range(cuts, k);
  add_requests(s, cuts);
  for (auto& c : cuts) {
    if (c.origin == CutOrigin::Pause) continue;
    const auto& pins = s.in.pinned;
    if (std::find(pins.begin(), pins.end(), c.a_in) != pins.end()) c.pin[0] = true;
    if (std::find(pins.begin(), pins.end(), c.a_out) != pins.end()) c.pin[1] = true;
  }

  std::vector<Range> keep_out;
  const auto head = s.ms(s.pad_ms(s.pp.head_pad_ms));
  const auto tail = s.ms(s.pad_ms(s.pp.tail_pad_ms));
  for (auto [ws, we] : s.protect) keep_out.emplace_back(ws - head, we + tail);
  if (s.profile.breath.mode != vx_core::profile::BreathMode::Remove) {
    const auto pad = s.ms(s.pp.min_pad_ms);
    for (const auto& r : s.in.track.regions)
      if (r.kind == RegionKind::Breath)
        keep_out.emplace_back(r.start.value - pad, r.end.value + pad);
  }
  {
    std::vector<PlannedCut> pauses, others;
    for (auto& c : cuts) (c.origin == CutOrigin::Pause ? pauses : others).push_back(std::move(c));
    for (auto k : keep_out) subtract_range(pauses, k);
    // Keep the list's order: pause cuts came first, requests after them.
    cuts = std::move(pauses);
    for (auto& c : others) {
      step_back(s, c);
      cuts.push_back(std::move(c));
    }
  }

  for (const auto& c : cuts) {
    if (c.label != CutLabel::OutsideClip) continue;
    Range r{std::max(c.a_in, s.bounds.start_edge), std::min(c.a_out, s.bounds.end_edge)};
    if (r.first < r.second) out.outside.push_back(r);
  }
  if (!out.outside.empty())
    for (const auto& c : cuts)
      (c.label == CutLabel::OutsideClip ? out.outside_cuts : out.other_cuts).push_back(c);

  std::vector<PlannedCut> kept;
  kept.reserve(cuts.size());
  for (auto& c : cuts) {
    c.a_in = std::max(c.a_in, s.bounds.start_edge);
    c.a_out = std::min(c.a_out, s.bounds.end_edge);
    if (static_cast<vx_core::i128>(c.a_out) - c.a_in >= s.min_cut) kept.push_back(std::move(c));
  }
  // A pause merged into a retake is silence, not speech: a keep may grow
  // into it.
  for (const auto& c : kept)
    if (c.label == CutLabel::Retake || c.label == CutLabel::OffCamera)
      out.no_enter.emplace_back(c.a_in, c.a_out);
  std::sort(out.no_enter.begin(), out.no_enter.end());
  std::stable_sort(kept.begin(), kept.end(), [](const PlannedCut& a, const PlannedCut& b) {
    return std::pair(a.a_in, a.a_out) < std::pair(b.a_in, b.a_out);
  });
  out.cuts = keep_min_keeps(s, merge_cuts(std::move(kept)));
  return out;
}

}  // namespace vx_plan::planner::steps
