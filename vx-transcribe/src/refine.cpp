#include "vx_transcribe/refine.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace vx_transcribe::refine {

namespace {

using vx_core::schema::speech::RegionKind;
using i64 = std::int64_t;
constexpr i64 kRefineMin = std::numeric_limits<i64>::min();
constexpr i64 kRefineMax = std::numeric_limits<i64>::max();

// The arrays and thresholds with the lookups every phase shares.
struct Sound {
  const RefineInput& in;
  i64 n;  // frames present in both envelopes
  i64 hop;

  explicit Sound(const RefineInput& input)
      : in(input),
        n(static_cast<i64>(std::min(input.rms.size(), input.hf.size()))),
        hop(static_cast<i64>(std::max<std::uint64_t>(input.hop, 1))) {}

  i64 ms(i64 x) const { return x * static_cast<i64>(in.rate) / 1000; }
  i64 frame(i64 p) const { return p < 0 ? 0 : p / hop; }
  bool quiet(i64 f) const { return in.rms[f] < in.lo_db && in.hf[f] < in.hf_lo_db; }
  bool sounding(i64 f) const { return in.rms[f] >= in.lo_db || in.hf[f] >= in.hf_lo_db; }
  // Sounding in either array, a frame beyond an array counting as quiet in it.
  bool sounding_any(i64 f) const {
    return (f < static_cast<i64>(in.rms.size()) && in.rms[f] >= in.lo_db) ||
           (f < static_cast<i64>(in.hf.size()) && in.hf[f] >= in.hf_lo_db);
  }
  i64 frames(i64 samples) const { return std::max<i64>(1, samples / hop); }
};

bool is_long_speech(const Region& r, const Sound& s) {
  return r.kind == RegionKind::Speech &&
         r.end.value - r.start.value > s.ms(static_cast<i64>(s.in.click_ms) + 10);
}

// Frames i where `below` holds at i - 1 and `above` over [i, i + h).
template <class Below, class Above>
void rises(i64 n, i64 h, i64 hop, Below below, Above above, std::vector<i64>& out) {
  for (i64 i = 1; i < n - h; ++i) {
    if (!below(i - 1)) continue;
    bool all = true;
    for (i64 k = i; k < i + h && all; ++k) all = above(k);
    if (all) out.push_back(i * hop);
  }
}

std::vector<i64> hf_rises(const Sound& s) {
  std::vector<i64> out;
  const auto& in = s.in;
  rises(
      s.n, s.frames(in.rate / 50), s.hop, [&](i64 f) { return in.hf[f] < in.hf_lo_db; },
      [&](i64 f) { return in.hf[f] >= in.hf_lo_db; }, out);
  return out;
}

// Floats in IEEE total order, as one integer key each.
std::int32_t total_key(float v) {
  auto b = std::bit_cast<std::int32_t>(v);
  return b < 0 ? b ^ 0x7fffffff : b;
}

float total_median(std::vector<float>& v) {
  auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end(),
                   [](float a, float b) { return total_key(a) < total_key(b); });
  return *mid;
}

void flux_peaks(const Sound& s, std::vector<i64>& out) {
  const auto& in = s.in;
  if (in.flux.empty() || in.rms.empty()) return;
  const i64 fh = static_cast<i64>(std::max<std::uint64_t>(in.flux_hop, 1));
  const i64 nrms = static_cast<i64>(in.rms.size());
  const i64 nflux = static_cast<i64>(in.flux.size());
  std::vector<float> values;
  for (i64 i = 0; i < nflux; ++i) {
    const i64 j = i * fh / s.hop;
    if (j < nrms && in.rms[j] >= in.lo_db) values.push_back(in.flux[i]);
  }
  if (values.size() <= 7) return;
  const float med = total_median(values);
  for (auto& v : values) v = std::fabs(v - med);
  const float mad = std::max(total_median(values), 1e-6f);
  const float floor = med + 2.0f * mad;
  const i64 w = std::max<i64>(1, (static_cast<i64>(in.rate) * 15 / 1000) / fh);
  const i64 r = s.frames(in.rate / 50);
  for (i64 i = 0; i < nflux; ++i) {
    const float v = in.flux[i];
    if (!(v >= floor)) continue;
    bool peak = true;
    for (i64 k = std::max<i64>(0, i - w); k < i && peak; ++k) peak = in.flux[k] < v;
    for (i64 k = i + 1; k <= std::min(i + w, nflux - 1) && peak; ++k) peak = in.flux[k] <= v;
    if (!peak) continue;
    const i64 j = std::min(i * fh / s.hop, nrms - 1);
    const i64 a = std::max<i64>(j - r, 0), b = std::min(j + r, nrms - 1);
    if (in.rms[b] >= in.lo_db && static_cast<double>(in.rms[b]) - in.rms[a] >= 3.0)
      out.push_back(i * fh);
  }
}

// Short dips between syllables that never fall to the speech threshold.
void dips(const Sound& s, std::vector<i64>& out) {
  const auto& rms = s.in.rms;
  const i64 back = s.frames(s.in.rate / 50);
  const i64 ahead = s.frames(static_cast<i64>(s.in.rate) * 60 / 1000);
  auto largest = [&](i64 from, i64 to) {  // NaN never wins
    double m = -std::numeric_limits<double>::infinity();
    for (i64 k = from; k < to; ++k)
      if (rms[k] > m) m = rms[k];
    return m;
  };
  for (i64 u = ahead; u < s.n - ahead; ++u) {
    const float v = rms[u];
    bool ok = true;
    for (i64 k = u - back; k < u && ok; ++k) ok = rms[k] >= v;
    for (i64 k = u + 1; k <= u + back && ok; ++k) ok = rms[k] > v;
    if (!ok) continue;
    const double m = std::min(largest(u - ahead, u), largest(u + 1, u + ahead + 1));
    if (m - v >= 6.0 && v >= s.in.lo_db && m >= s.in.lo_db) out.push_back(u * s.hop);
  }
}

std::vector<i64> falls(const Sound& s, std::uint32_t hold_ms) {
  std::vector<i64> out;
  const i64 h = s.frames(s.ms(hold_ms));
  for (i64 i = 1; i < s.n - h; ++i) {
    if (s.quiet(i - 1)) continue;
    bool all = true;
    for (i64 k = i; k < i + h && all; ++k) all = s.quiet(k);
    if (all) out.push_back(i * s.hop);
  }
  return out;
}

std::vector<i64> onsets_of(const Sound& s, std::span<const Region> regions,
                           const std::vector<i64>& hf_up) {
  std::vector<i64> out;
  for (const auto& r : regions)
    if (is_long_speech(r, s)) out.push_back(r.start.value);
  out.insert(out.end(), hf_up.begin(), hf_up.end());
  const auto& in = s.in;
  rises(
      s.n, s.frames(in.rate / 100), s.hop, [&](i64 f) { return in.rms[f] < in.lo_db; },
      [&](i64 f) { return in.rms[f] >= in.lo_db; }, out);
  flux_peaks(s, out);
  dips(s, out);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

struct Onset {
  i64 at;
  bool soft;
};

struct Phase2 {
  Refined r;
  bool closure = false;  // the end target was sounding
};

}  // namespace

std::vector<i64> onsets(const RefineInput& in, std::span<const Region> regions) {
  Sound s(in);
  return onsets_of(s, regions, hf_rises(s));
}

std::vector<Refined> refine(std::span<const std::pair<i64, i64>> spans, const RefineInput& in,
                            std::span<const Region> regions,
                            const vx_core::profile::TranscribeParams& p) {
  std::vector<Refined> out;
  out.reserve(spans.size());
  // Damaged array files: no position can be looked up, so the stamps stay.
  if (spans.empty() || in.rms.empty() || in.hf.empty()) {
    for (auto [a, e] : spans) out.push_back({a, e, false, false});
    return out;
  }
  const Sound s(in);
  const std::size_t count = spans.size();
  const std::vector<i64> hf_up = hf_rises(s);
  const std::vector<i64> cand = onsets_of(s, regions, hf_up);
  const std::vector<i64> fall = falls(s, p.refine_hold_ms);
  std::vector<const Region*> longs;
  for (const auto& r : regions)
    if (is_long_speech(r, s)) longs.push_back(&r);

  // Phase 1: each long speech region's onset goes to the word it starts.
  std::vector<std::optional<Onset>> assigned(count);
  for (const Region* r : longs) {
    const i64 at = r->start.value;
    std::optional<std::size_t> k;
    for (std::size_t w = 0; w < count; ++w)
      if (spans[w].second <= at) k = w;
    if (k && !assigned[*k] && at - spans[*k].second <= s.ms(p.refine_start_before_ms) &&
        std::none_of(longs.begin(), longs.end(), [&](const Region* o) {
          return o->start.value < spans[*k].second && spans[*k].first < o->end.value;
        })) {
      assigned[*k] = Onset{at, r->soft_onset};
      continue;
    }
    std::optional<std::size_t> first;
    for (std::size_t w = 0; w < count && !first; ++w)
      if (spans[w].second > at && !assigned[w]) first = w;
    if (!first) continue;
    const i64 ws = spans[*first].first;
    if (ws >= at) {
      if (ws <= at + s.ms(p.refine_start_late_ms)) assigned[*first] = Onset{at, r->soft_onset};
    } else {
      const bool sounding_before = std::any_of(longs.begin(), longs.end(), [&](const Region* o) {
        return o->start.value < at && o->end.value > ws + in.rate / 50;
      });
      if (!sounding_before || ws >= at - s.ms(p.refine_start_before_ms))
        assigned[*first] = Onset{at, r->soft_onset};
    }
  }

  // Phase 2: the edges of each word.
  const i64 q = s.frames(static_cast<i64>(in.rate) * 30 / 1000);
  const i64 nrms = static_cast<i64>(in.rms.size());
  const i64 min_word = s.ms(p.min_word_ms);
  auto rise = [&](i64 c) {
    const i64 j = s.frame(c);
    return static_cast<double>(in.rms[std::min(j + q, nrms - 1)]) -
           in.rms[std::min(std::max<i64>(j - q, 0), nrms - 1)];
  };
  std::vector<Phase2> res(count);
  for (std::size_t w = 0; w < count; ++w) {
    const auto [a, e] = spans[w];
    const i64 floor = w ? res[w - 1].r.start + 1 : kRefineMin;
    const i64 prev_end = w ? res[w - 1].r.end : kRefineMin;
    i64 start = a;
    bool start_refined = false;
    if (assigned[w] && assigned[w]->at >= floor) {
      start = assigned[w]->at;
      start_refined = true;
      if (assigned[w]->soft) {
        const auto lo = std::lower_bound(hf_up.begin(), hf_up.end(), start - s.ms(80));
        const auto hi = std::lower_bound(hf_up.begin(), hf_up.end(), start);
        for (auto it = lo; it != hi; ++it) {
          const i64 j = *it / s.hop;
          if (j < q) continue;
          bool calm = in.rms[j] < in.lo_db;
          for (i64 k = j - q; k < j && calm; ++k) calm = in.hf[k] < in.hf_lo_db;
          if (calm) {
            start = *it;
            break;
          }
        }
      }
    } else {
      const i64 f = s.frame(a);
      const bool inside = (f < nrms && in.rms[f] >= in.lo_db) || prev_end >= a ||
                          (f < static_cast<i64>(in.hf.size()) && !(in.hf[f] < in.hf_lo_db));
      i64 from, to;
      if (inside) {
        from = std::max(floor, a - s.ms(p.refine_candidate_before_ms));
        to = a + s.ms(p.refine_start_after_ms);
      } else {
        from = std::max(floor, a);
        to = std::max(a + s.ms(p.refine_start_after_ms), e - min_word);
      }
      if (from <= to) {
        const auto lo = std::lower_bound(cand.begin(), cand.end(), from);
        const auto hi = std::upper_bound(cand.begin(), cand.end(), to);
        if (lo != hi) {
          double best = -std::numeric_limits<double>::infinity();
          for (auto it = lo; it != hi; ++it)
            if (double r = rise(*it); r > best) best = r;
          if (best > 0) {
            for (auto it = lo; it != hi; ++it)
              if (rise(*it) >= p.refine_rise_fraction * best) {
                start = *it, start_refined = true;
                break;
              }
          } else {
            i64 pick = *lo;
            for (auto it = lo; it != hi; ++it)
              if (std::abs(*it - a) < std::abs(pick - a)) pick = *it;
            start = pick, start_refined = true;
          }
        }
      }
    }

    i64 t = e;
    if (start_refined && start > e - min_word) t = start + std::max(min_word, e - a);

    Phase2& out_w = res[w];
    out_w.r = {start, e, start_refined, false};
    const auto lo = std::lower_bound(fall.begin(), fall.end(), t - s.ms(p.refine_end_before_ms));
    const auto hi = std::upper_bound(fall.begin(), fall.end(), t + s.ms(p.refine_end_after_ms));
    if (lo != hi) {
      i64 pick = *lo;
      for (auto it = lo; it != hi; ++it)
        if (std::abs(*it - t) < std::abs(pick - t)) pick = *it;
      if (pick - start < min_word)
        out_w.r = {a, e, false, false};
      else
        out_w.r.end = pick, out_w.r.end_refined = true;
    } else if (s.sounding_any(s.frame(t))) {
      out_w.closure = true;
      if (auto it = std::upper_bound(fall.begin(), fall.end(), t); it != fall.end())
        out_w.r.end = *it, out_w.r.end_refined = true;
    } else {
      const auto from = std::lower_bound(fall.begin(), fall.end(), start + min_word);
      const auto to = std::upper_bound(fall.begin(), fall.end(), t);
      if (from < to)
        out_w.r.end = *(to - 1), out_w.r.end_refined = true;
      else if (e - start < min_word)
        out_w.r = {a, e, false, false};
    }
  }

  // Phase 3: an end still in sound runs on to the next word.
  for (std::size_t w = 0; w < count; ++w) {
    if (!res[w].closure) continue;
    Refined& r = res[w].r;
    if (w + 1 < count && res[w + 1].r.start > r.start) {
      const Refined& next = res[w + 1].r;
      r.end = r.end_refined ? std::min(r.end, next.start) : next.start;
      if (next.start_refined) r.end_refined = true;
    }
    r.end = std::max({r.end, spans[w].second, r.start + 1});
  }

  // Phase 4: closure. Sound that resumes soon after the end still belongs
  // to the word (the release of a stop consonant).
  const i64 closure = s.ms(p.refine_closure_ms);
  for (std::size_t w = 0; w < count; ++w) {
    Refined& r = res[w].r;
    if (!r.end_refined) continue;
    const i64 next = w + 1 < count ? res[w + 1].r.start : kRefineMax;
    for (;;) {
      const i64 reach = std::max(r.end, std::min(r.end + closure, next));
      const i64 stop = std::min(s.n, reach / s.hop);
      std::optional<i64> p_at;
      for (i64 f = s.frame(r.end); f < stop; ++f)
        if (s.sounding(f)) {
          p_at = f * s.hop;
          break;
        }
      if (!p_at) break;
      const auto it = std::upper_bound(fall.begin(), fall.end(), *p_at);
      if (it == fall.end() || *it > next) {
        r.end = std::max(r.end, std::min(*p_at + closure, next));
        break;
      }
      r.end = *it;
    }
  }

  // Phase 5: an end stays near the end of the word's run of speech.
  if (!longs.empty()) {
    const i64 slack = s.ms(p.refine_end_region_slack_ms);
    for (std::size_t w = 0; w < count; ++w) {
      Refined& r = res[w].r;
      const i64 to = std::max(spans[w].second, r.start + 1);
      std::size_t k = 0;
      while (k < longs.size() && !(longs[k]->start.value < to && r.start < longs[k]->end.value))
        ++k;
      if (k == longs.size()) continue;
      while (k + 1 < longs.size() && longs[k + 1]->start.value - longs[k]->end.value <= closure)
        ++k;
      const i64 cap = longs[k]->end.value + slack;
      if (r.end > cap && cap > r.start) r.end = cap;
    }
  }

  // Phase 6: starts never go back.
  for (std::size_t w = 0; w < count; ++w) {
    Refined r = res[w].r;
    if (w && r.start < out.back().start) {
      r.start = out.back().start;
      r.end = std::max(r.end, r.start + 1);
    }
    out.push_back(r);
  }
  return out;
}

}  // namespace vx_transcribe::refine
