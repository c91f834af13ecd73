#include "vx_plan/words.hpp"

#include "planner_steps.hpp"

#include <algorithm>
#include <optional>

namespace vx_plan::words {

namespace {

using vx_core::schema::speech::RegionKind;
using vx_core::time::SampleTime;

bool spans_overlap(Range a, Range b) {
  return a.first < b.second && b.first < a.second;
}

std::int64_t overlap_len(Range a, Range b) {
  return std::max<std::int64_t>(0, std::min(a.second, b.second) - std::max(a.first, b.first));
}

// Only the speech regions, in track order.
std::vector<Range> speech_of(std::span<const Region> regions) {
  std::vector<Range> out;
  for (const auto& r : regions)
    if (r.kind == RegionKind::Speech) out.emplace_back(r.start.value, r.end.value);
  return out;
}

// The snap's view of the words and regions.
struct Stamps {
  std::span<const Word> words;
  std::span<const Region> regions;
  std::vector<Range> speech;
  std::uint32_t rate = 48000;

  // Whether the stretch holds sound that belongs to word i: a speech region
  // near its aligned span that the other words do not mostly cover.
  bool owns_sound(std::size_t i, Range stretch, Range aligned) const {
    if (stretch.first >= stretch.second) return false;
    const std::int64_t half = rate / 2;
    const Range wide{aligned.first - half, aligned.second + half};
    for (auto r : speech) {
      if (!spans_overlap(r, stretch) || !spans_overlap(r, wide)) continue;
      const auto len = std::max<std::int64_t>(r.second - r.first, 1);
      bool neighbours = false;
      for (auto j : {i - 1, i + 1}) {
        if (j >= words.size() || words[j].kept) continue;  // i - 1 wraps at 0
        if (2 * overlap_len(r, {words[j].start, words[j].end}) > len) neighbours = true;
      }
      if (neighbours) continue;
      std::vector<Range> others;
      for (std::size_t j = 0; j < words.size(); ++j) {
        if (j == i) continue;
        Range c{std::max(words[j].start, r.first), std::min(words[j].end, r.second)};
        if (c.first < c.second) others.push_back(c);
      }
      std::sort(others.begin(), others.end());
      std::int64_t covered = 0, reach = r.first;
      for (auto [a, b] : others) {
        a = std::max(a, reach);
        if (b > a) {
          covered += b - a;
          reach = b;
        }
      }
      if (2 * covered <= r.second - r.first) return true;
    }
    return false;
  }

  Range stamp(std::size_t i) const {
    const auto& w = words[i];
    const Range span{w.start, w.end};
    if (!w.aligned) return span;
    const auto al = *w.aligned;
    if (!spans_overlap(al, span) &&
        std::none_of(speech.begin(), speech.end(), [&](Range r) { return spans_overlap(r, span); }))
      return al;
    const auto slen = span.second - span.first;
    const auto alen = al.second - al.first;
    if (slen >= 3 * alen && slen - alen >= static_cast<std::int64_t>(rate / 2) &&
        !owns_sound(i, {span.first, al.first}, al) && !owns_sound(i, {al.second, span.second}, al))
      return al;
    return span;
  }
};

// Whether a stretch the track heard but could not call speech belongs to the
// word beside it, `gap` away from the word's speech region. The
// voice-activity model seldom opens on an unvoiced or fricative start, so the
// "s", "f" or "th" of a word, or a stop's burst, comes out as noise, a click
// or even a breath next to the region. Noise and clicks belong to the word
// when no pause longer than a stop's closure parts them from it, or when the
// recogniser heard the word there; a breath only when it runs into the word
// with no quiet at all, as one parted from it is a breath. Music is the bed
// under the speech.
bool part_of_word(const Region& r, std::int64_t gap, bool stamped, std::int64_t closure) {
  switch (r.kind) {
    case RegionKind::Noise:
    case RegionKind::Click:
      return gap <= closure || stamped;
    case RegionKind::Breath:
      return gap <= 0;
    default:
      return false;
  }
}

enum class Side { Start, End };

// Where the sound of a word reaches on one side: `edge` is the start of its
// first speech region (or the end of its last), `stamp` the recogniser's
// start (or end) of the word.
std::int64_t sound_reach(std::span<const Region> regions, std::int64_t edge, std::int64_t stamp,
                         std::int64_t closure, Side side) {
  const std::int64_t outward = side == Side::Start ? -1 : 1;
  for (bool moved = true; moved;) {
    moved = false;
    for (const auto& r : regions) {
      const auto near = side == Side::Start ? r.end.value : r.start.value;
      const auto far = side == Side::Start ? r.start.value : r.end.value;
      if (outward * (far - edge) > 0 &&
          part_of_word(r, outward * (near - edge), outward * (stamp - near) > 0, closure)) {
        edge = far;
        moved = true;
      }
    }
  }
  return edge;
}

double at_or_silent(std::span<const float> a, std::int64_t k) {
  return k >= 0 && static_cast<std::size_t>(k) < a.size() ? a[static_cast<std::size_t>(k)] : -1e300;
}

}  // namespace

WordPieces snap_words_in(std::span<const Word> words, std::span<const Region> regions,
                         const Windows& w, std::int64_t total,
                         std::span<const std::int64_t> boundaries, std::uint32_t rate) {
  Stamps st{words, regions, speech_of(regions), rate};
  std::vector<const Region*> speech;
  for (const auto& r : regions)
    if (r.kind == RegionKind::Speech) speech.push_back(&r);

  WordPieces out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto& word = words[i];
    if (!word.kept || word.start >= word.end) continue;
    const auto [u, v] = st.stamp(i);
    auto lo = std::max<std::int64_t>(u - w.snap_before, 0);
    auto hi = std::min(v + w.snap_after, std::max(total, v));
    std::optional<std::int64_t> below, above;
    for (auto b : boundaries) {
      if (b <= u && (!below || b > *below)) below = b;
      if (b > u && (!above || b < *above)) above = b;
    }
    if (below) lo = std::max(lo, *below);
    if (above) hi = std::min(hi, *above);
    const Range span{word.start, word.end};
    if (i > 0 && !words[i - 1].kept) {
      const auto p = st.stamp(i - 1);
      if (std::max<std::int64_t>(p.second - p.first, 1) >= 2 * overlap_len(p, span))
        lo = std::min(u, std::max(lo, p.second - w.protect_margin));
    }
    if (i + 1 < words.size() && !words[i + 1].kept) {
      const auto n = st.stamp(i + 1);
      if (std::max<std::int64_t>(n.second - n.first, 1) >= 2 * overlap_len(n, span))
        hi = std::max(v, std::min(hi, n.first + w.protect_margin));
    }

    std::vector<const Region*> cands;
    for (const auto* r : speech)
      if (r->start.value < hi && lo < r->end.value) cands.push_back(r);
    std::optional<std::size_t> best;
    std::int64_t best_ov = 0;
    for (std::size_t k = 0; k < cands.size(); ++k) {
      const auto ov = std::min(v, cands[k]->end.value) - std::max(cands[k]->start.value, u);
      if (ov > 0 && (!best || ov >= best_ov)) {
        best = k;
        best_ov = ov;
      }
    }
    Snapped piece{i, lo, hi, 0, 0, false, false, false};
    if (best) {
      auto f = *best, l = *best;
      while (f > 0 && cands[f]->start.value - cands[f - 1]->end.value <= w.gap) --f;
      while (l + 1 < cands.size() && cands[l + 1]->start.value - cands[l]->end.value <= w.gap) ++l;
      const auto& F = *cands[f];
      const auto& L = *cands[l];
      if (F.start.value - u <= w.late_onset) {
        piece.start = std::max(sound_reach(regions, F.start.value, u, w.closure, Side::Start), lo);
        piece.soft_onset = F.soft_onset && F.start.value >= lo;
      } else {
        // The track missed the onset.
        piece.start = u;
      }
      piece.end = std::min(hi, sound_reach(regions, L.end.value, v, w.closure, Side::End));
      piece.soft_offset = L.soft_offset && L.end.value <= hi;
      piece.snapped = true;
    } else {
      piece.start = std::max(lo, std::min(u, word.start));
      piece.end = std::min(hi, std::max(word.end, v));
    }
    if (word.aligned) {
      const auto as = std::max(word.aligned->first, lo);
      const auto ae = std::min(word.aligned->second, hi);
      if (as < ae && ae >= piece.start - w.gap && as <= piece.end + w.gap) {
        piece.start = std::min(piece.start, as);
        piece.end = std::max(piece.end, ae);
      }
    }
    out.pieces.push_back(piece);
  }
  return out;
}

void extend_releases(std::vector<Snapped>& pieces, std::span<const float> rms,
                     std::span<const float> hf, std::int64_t hop, const Releases& r) {
  const auto h = std::max<std::int64_t>(hop, 1);
  const auto n = static_cast<std::int64_t>(std::min(rms.size(), hf.size()));
  const double a = r.above_floor_db;
  auto sound = [&](std::int64_t k) {
    if (k < 0 || k >= n) return false;
    const double lr = rms[static_cast<std::size_t>(k)] - r.noise_floor_db;
    const double lh = hf[static_cast<std::size_t>(k)] - r.hf_floor_db;
    return (lr >= a && lh >= a) || lr >= 2 * a || lh >= 2 * a;
  };
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    auto& piece = pieces[p];
    if (!piece.snapped) continue;
    auto limit = piece.hi;
    if (p + 1 < pieces.size()) limit = std::min(limit, pieces[p + 1].start);
    const auto last = std::min(n - 1, (piece.end + r.gap) / h);
    std::optional<std::int64_t> first;
    for (auto k = piece.end / h; k <= last; ++k)
      if (sound(k)) {
        first = k;
        break;
      }
    if (!first) continue;
    auto k = *first;
    while (k < n && sound(k)) ++k;
    const auto w = std::max<std::int64_t>(r.max / h, 1);
    std::int64_t after = 0;
    for (auto j = k; j < k + w; ++j) after += sound(j) ? 1 : 0;
    if (2 * after > w) continue;  // the sound goes on: not a release
    const auto len = (k - *first) * h;
    if (len >= static_cast<std::int64_t>(r.rate / 100) && len <= r.max && k * h > piece.end &&
        k * h <= limit)
      piece.end = k * h;
  }
}

std::vector<Range> reach_windows(std::span<const Snapped> pieces, std::span<const float> rms,
                                 std::span<const float> hf, std::int64_t hop, const Reach& r) {
  const auto h = std::max<std::int64_t>(hop, 1);
  const auto n = static_cast<std::int64_t>(std::min(rms.size(), hf.size()));
  const auto hold = std::max<std::int64_t>(r.hold, 1);
  auto quiet = [&](std::int64_t k) {
    return at_or_silent(rms, k) < r.lo_db && at_or_silent(hf, k) < r.hf_lo_db;
  };
  // One step of a walk: false when the walk stops at frame k.
  auto passes = [&](std::int64_t k, std::int64_t& count) {
    if (quiet(k)) {
      ++count;
      return true;
    }
    if (count >= hold) return false;
    if (at_or_silent(rms, k) >= r.hi_db) return false;
    count = 0;
    return true;
  };
  std::vector<Range> out;
  out.reserve(pieces.size());
  for (const auto& p : pieces) {
    if (n == 0) {
      out.emplace_back(p.start, p.end);
      continue;
    }
    if (!p.snapped) {
      out.emplace_back(p.lo, p.hi);
      continue;
    }
    auto a = p.end / h;
    const auto fwd_limit = std::min(p.hi, p.end + r.tail) / h;
    std::int64_t count = 0;
    while (a < fwd_limit && a >= 0 && a < n && passes(a, count)) ++a;
    auto b = p.start / h;
    const auto back_limit = std::max({p.lo, p.start - r.head, std::int64_t{0}}) / h;
    count = 0;
    while (b > back_limit && b - 1 < n && passes(b - 1, count)) --b;
    out.emplace_back(std::min(p.start, b * h), std::max(a * h, p.end));
  }
  std::sort(out.begin(), out.end());
  planner::steps::merge_touching(out);
  return out;
}

std::vector<Range> without(std::span<const Range> ranges, std::span<const Range> holes) {
  std::vector<Range> sorted(holes.begin(), holes.end());
  std::sort(sorted.begin(), sorted.end());
  std::vector<Range> out;
  for (auto [s, e] : ranges) {
    auto q = s;
    for (auto [hs, he] : sorted) {
      if (he <= q || hs >= e) continue;
      if (q < hs) out.emplace_back(q, hs);
      q = std::max(q, he);
    }
    if (q < e) out.emplace_back(q, e);
  }
  return out;
}

std::vector<float> mask(std::span<const float> levels, std::int64_t hop,
                        std::span<const Range> ranges) {
  const auto h = std::max<std::int64_t>(hop, 1);
  const auto n = static_cast<std::int64_t>(levels.size());
  std::vector<float> out(levels.size(), -120.0f);
  for (auto [s, e] : ranges) {
    const auto f0 = std::clamp<std::int64_t>(s / h, 0, n);
    const auto f1 = std::clamp<std::int64_t>((e + h - 1) / h, 0, n);
    for (auto k = f0; k < f1; ++k)
      out[static_cast<std::size_t>(k)] = levels[static_cast<std::size_t>(k)];
  }
  return out;
}

std::vector<Region> WordPieces::regions() const {
  std::vector<Snapped> sorted = pieces;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Snapped& a, const Snapped& b) {
    return std::pair(a.start, a.end) < std::pair(b.start, b.end);
  });
  std::vector<Region> out;
  for (const auto& p : sorted) {
    if (out.empty() || p.start > out.back().end.value) {
      out.push_back(Region{SampleTime{p.start}, SampleTime{p.end}, RegionKind::Speech, p.soft_onset,
                           p.soft_offset});
    } else if (p.end > out.back().end.value) {
      out.back().end = SampleTime{p.end};
      out.back().soft_offset = p.soft_offset;
    }
  }
  return out;
}

Prepared prepare_transcript_led_in(const SpeechTrack& track, std::span<const float> rms,
                                   std::span<const float> hf, std::span<const Word> words,
                                   std::span<const Range> forced_keeps,
                                   const vx_core::profile::Profile& profile, std::int64_t total,
                                   std::span<const std::int64_t> boundaries) {
  const auto rate = track.source_rate.get();
  const auto& pp = profile.planner;
  auto samples = [&](std::uint32_t ms) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(rate) * ms / 1000);
  };
  const auto hop = std::max<std::int64_t>(track.envelope.hop_samples, 1);
  total = std::max<std::int64_t>(total, 0);

  std::vector<Word> kept(words.begin(), words.end());
  for (auto& w : kept)
    w.kept = w.kept || std::any_of(forced_keeps.begin(), forced_keeps.end(),
                                   [&](Range k) { return k.first < w.end && w.start < k.second; });

  const Windows win{samples(pp.word_snap_before_ms), samples(pp.word_snap_after_ms),
                    samples(pp.word_gap_ms),         samples(pp.word_late_onset_ms),
                    samples(pp.protect_margin_ms),   samples(profile.verifier.hold_ms)};
  auto pieces = snap_words_in(kept, track.regions, win, total, boundaries, rate);
  const Releases rel{track.noise_floor_db,
                     track.thresholds.hf_floor_db,
                     pp.word_release_above_floor_db,
                     samples(pp.word_release_gap_ms),
                     samples(pp.word_release_max_ms),
                     rate};
  extend_releases(pieces.pieces, rms, hf, hop, rel);
  const Reach reach{samples(pp.word_head_ms),
                    samples(pp.word_tail_ms),
                    track.thresholds.lo_db,
                    track.thresholds.hf_lo_db,
                    track.thresholds.hi_db,
                    static_cast<std::int64_t>(profile.verifier.hold_ms) * (rate / 1000) / hop};
  std::vector<Range> breaths;
  for (const auto& r : track.regions)
    if (r.kind == RegionKind::Breath) breaths.emplace_back(r.start.value, r.end.value);
  const auto windows = reach_windows(pieces.pieces, rms, hf, hop, reach);
  const auto audible = without(windows, breaths);

  Prepared out;
  out.track = track;
  out.track.regions.clear();
  for (const auto& r : track.regions)
    if (r.kind != RegionKind::Speech) out.track.regions.push_back(r);
  const auto made = pieces.regions();
  out.track.regions.insert(out.track.regions.end(), made.begin(), made.end());
  std::stable_sort(out.track.regions.begin(), out.track.regions.end(),
                   [](const Region& a, const Region& b) {
                     return std::pair(a.start, a.end) < std::pair(b.start, b.end);
                   });
  out.rms = mask(rms, hop, audible);
  out.hf = mask(hf, hop, audible);
  for (const auto& p : pieces.pieces) {
    out.words.push_back(Word{std::nullopt, p.start, p.end, true});
    if (!p.snapped) ++out.unsnapped;
  }
  return out;
}

}  // namespace vx_plan::words
