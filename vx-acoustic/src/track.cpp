#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "vx_acoustic/track.hpp"
#include "vx_core/profile.hpp"
#include "vx_media/decode.hpp"

namespace vx_acoustic::track {
namespace {

using vx_core::schema::speech::RegionKind;
using vx_core::schema::speech::RoomClass;

// IEEE total order of 32-bit floats: negative NaN < −∞ < … < +∞ < NaN.
std::int32_t total_key(float v) {
  auto b = std::bit_cast<std::int32_t>(v);
  return b ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(b >> 31) >> 1);
}
bool total_less(float a, float b) {
  return total_key(a) < total_key(b);
}

// The element at `index` of the values sorted in total order.
float nth(std::vector<float>& v, std::size_t index) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(index), v.end(), total_less);
  return v[index];
}
std::optional<double> percentile(std::vector<float> v, double p) {
  if (v.empty()) return std::nullopt;
  double at = std::round(p / 100.0 * static_cast<double>(v.size() - 1));
  auto index = std::min(static_cast<std::size_t>(std::max(at, 0.0)), v.size() - 1);
  return nth(v, index);
}
std::optional<double> median(std::vector<float> v) {
  if (v.empty()) return std::nullopt;
  return nth(v, v.size() / 2);  // the upper middle for an even count
}

template <class Pick>
std::vector<float> select(std::span<const float> x, std::size_t n, Pick pick) {
  std::vector<float> out;
  for (std::size_t k = 0; k < n && k < x.size(); ++k)
    if (pick(k)) out.push_back(x[k]);
  return out;
}

// The grids of the other series, as seen from envelope frame k.
struct Grid {
  std::uint64_t hop, rate, spectral_hop;
  std::size_t windows, spectral_frames;
  std::size_t vad(std::size_t k) const {
    return std::min<std::uint64_t>(k * 16000 * hop / rate / 512, windows - 1);
  }
  std::size_t spec(std::size_t k) const {
    return std::min<std::uint64_t>(k * hop / std::max<std::uint64_t>(spectral_hop, 1),
                                   spectral_frames == 0 ? 0 : spectral_frames - 1);
  }
};

}  // namespace

std::vector<Run> runs(const Mask& mask) {
  std::vector<Run> out;
  std::size_t i = 0;
  while (i < mask.size()) {
    if (!mask[i]) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < mask.size() && mask[i]) ++i;
    out.emplace_back(start, i);
  }
  return out;
}

void fill_gaps(Mask& mask, std::size_t max_gap) {
  auto r = runs(mask);
  for (std::size_t i = 1; i < r.size(); ++i)
    if (r[i].first - r[i - 1].second < max_gap)
      std::fill(mask.begin() + static_cast<std::ptrdiff_t>(r[i - 1].second),
                mask.begin() + static_cast<std::ptrdiff_t>(r[i].first), 1);
}

Mask dilate(const Mask& mask, std::size_t radius) {
  const std::size_t n = mask.size();
  std::vector<std::size_t> c(n + 1, 0);
  for (std::size_t j = 0; j < n; ++j) c[j + 1] = c[j] + (mask[j] ? 1 : 0);
  Mask out(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t hi = radius >= n - i ? n : i + radius + 1;
    out[i] = c[hi] > c[i - std::min(radius, i)];
  }
  return out;
}

std::vector<std::pair<std::int64_t, std::int64_t>> voiced_islands(
    const Mask& gate, std::span<const float> values, std::size_t hop, std::uint32_t rate,
    std::uint32_t min_run_ms, std::uint32_t min_loud_ms, double level_db) {
  const std::size_t n = std::min(gate.size(), values.size());
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  Mask head(gate.begin(), gate.begin() + static_cast<std::ptrdiff_t>(n));
  auto frames = [&](std::uint32_t ms) -> std::uint64_t {
    std::uint64_t samples = std::uint64_t{rate} * ms / 1000;
    return std::max<std::uint64_t>(1, (samples + hop - 1) / hop);
  };
  for (auto [a, b] : runs(head)) {
    if (b - a < frames(min_run_ms)) continue;
    std::size_t first = 0, last = 0, loud = 0;
    for (std::size_t k = a; k < b; ++k) {
      if (!(static_cast<double>(values[k]) >= level_db)) continue;
      if (loud++ == 0) first = k;
      last = k;
    }
    if (loud >= frames(min_loud_ms))
      out.emplace_back(static_cast<std::int64_t>(first * hop),
                       static_cast<std::int64_t>((last + 1) * hop));
  }
  return out;
}

TrackAnalysis speech_track(const Envelopes& env, std::span<const float> probs,
                           const vx_core::profile::Profile& profile) {
  const auto& pr = profile;
  const std::size_t n = env.rms.size();
  const std::uint32_t hop_ms = std::max<std::uint32_t>(1, pr.envelope.hop_ms);
  auto frames = [&](std::uint32_t ms) -> std::size_t { return ms / hop_ms; };
  const Grid grid{env.hop, std::max<std::uint32_t>(env.rate, 1), env.spectra.hop, probs.size(),
                  env.spectra.tonality.size()};
  auto spectral = [&](const std::vector<float>& series, std::size_t k) {
    return series.empty() ? 1.0f : series[grid.spec(k)];
  };
  auto tonal = [&](std::size_t k) {
    return spectral(env.spectra.tonality, k) < pr.music_bed.max_tonality &&
           static_cast<double>(env.rms[k]) >= pr.music_bed.min_level_db;
  };

  TrackAnalysis out;
  // 1–2: the voice-activity gate on the frame grid.
  const Mask g = vad::gate(probs, pr.vad.dilate_frames, pr.vad.on, pr.vad.off);
  out.vad_gate.assign(n, 0);
  if (!probs.empty())
    for (std::size_t k = 0; k < n; ++k) out.vad_gate[k] = g[grid.vad(k)];

  // 3–5: the noise floor, measured over quiet frames when there are enough.
  Mask quiet(n);
  std::size_t quiet_count = 0;
  for (std::size_t k = 0; k < n; ++k) {
    float p = probs.empty() ? 0.0f : probs[grid.vad(k)];
    quiet[k] = p < pr.noise_floor.vad_quiet_p;
    quiet_count += quiet[k];
  }
  const bool enough_quiet =
      static_cast<std::uint64_t>(quiet_count) * hop_ms >= pr.noise_floor.min_noise_ms;
  auto over_quiet = [&](const std::vector<float>& x) {
    return select(x, n, [&](std::size_t k) { return quiet[k] != 0; });
  };
  const auto [clamp_lo, clamp_hi] = pr.noise_floor.clamp_db;
  auto floor_of = [&](const std::vector<float>& x, double lower) {
    auto v = enough_quiet ? percentile(over_quiet(x), pr.noise_floor.percentile)
                          : percentile(x, pr.noise_floor.fallback_percentile);
    // The lower bound wins should a profile give the bounds reversed.
    return std::max(lower, std::min(v.value_or(clamp_lo), clamp_hi));
  };
  const double floor = floor_of(env.rms, clamp_lo);
  auto& th = out.thresholds;
  out.noise_floor_db = floor;
  th.hf_floor_db = floor_of(env.hf, -110.0);

  // 6–7: speech level and the RMS thresholds.
  th.speech_p50_db =
      median(select(env.rms, n, [&](std::size_t k) { return out.vad_gate[k] != 0; }));
  const auto& t = pr.thresholds;
  const bool noisy = th.speech_p50_db && *th.speech_p50_db - floor < t.noisy_margin_db;
  th.lo_db = floor + (noisy ? t.noisy_lo_above_floor_db : t.lo_above_floor_db);
  th.hi_db = std::max(floor + t.hi_above_floor_db, t.hi_min_db);

  // 8: the quiet level of the high band.
  auto hf_level = enough_quiet ? median(over_quiet(env.hf))
                               : percentile(env.hf, 2.0 * pr.noise_floor.fallback_percentile);
  th.hf_lo_db = th.hf_floor_db + t.hf_lo_above_floor_db;
  if (hf_level) th.hf_lo_db = std::max(th.hf_lo_db, *hf_level + t.hf_lo_above_median_db);

  // 9–11: music bed, room class, warnings.
  std::size_t non_speech = 0, tonal_frames = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (out.vad_gate[k]) continue;
    ++non_speech;
    tonal_frames += tonal(k);
  }
  const bool music_bed = non_speech > 0 && tonal_frames >= frames(pr.music_bed.min_tonal_ms) &&
                         static_cast<double>(tonal_frames) / static_cast<double>(non_speech) >=
                             pr.music_bed.min_tonal_fraction;
  th.room_class = music_bed                  ? RoomClass::MusicBed
                  : noisy                    ? RoomClass::Noisy
                  : floor > t.quiet_floor_db ? RoomClass::Normal
                                             : RoomClass::Quiet;
  if (music_bed) out.warnings.emplace_back(kMusicBedWarning);
  if (!th.speech_p50_db) out.warnings.emplace_back(kNoSpeechWarning);

  // 12–14: the speech mask.
  Mask loud(n);
  for (std::size_t k = 0; k < n; ++k) loud[k] = static_cast<double>(env.rms[k]) >= th.hi_db;
  const Mask near = dilate(loud, frames(pr.speech.near_hi_ms));
  Mask speech(n);
  for (std::size_t k = 0; k < n; ++k)
    speech[k] =
        out.vad_gate[k] && (loud[k] || (static_cast<double>(env.rms[k]) >= th.lo_db && near[k]));
  fill_gaps(speech, frames(pr.speech.merge_gap_ms));
  const double island_hf = th.hf_lo_db + t.hf_lo_above_floor_db;
  for (auto [a, b] : runs(speech)) {
    if (b - a >= frames(pr.speech.min_island_ms)) continue;
    bool quiet_band = true;
    for (std::size_t k = a; k < b; ++k) quiet_band &= static_cast<double>(env.hf[k]) < island_hf;
    if (quiet_band) std::fill(speech.begin() + a, speech.begin() + b, 0);
  }

  // 15: speech regions with their soft edges.
  auto region = [&](std::size_t a, std::size_t b, RegionKind kind) {
    return Region{{static_cast<std::int64_t>(a * env.hop)},
                  {static_cast<std::int64_t>(b * env.hop)},
                  kind,
                  false,
                  false};
  };
  const auto& on = pr.onset;
  const double slope_limit = on.soft_offset_slope_db_per_ms * pr.envelope.hop_ms;
  for (auto [a, b] : runs(speech)) {
    Region r = region(a, b, RegionKind::Speech);
    std::size_t q = a;
    while (q < b && !loud[q]) ++q;
    if (q == b) q = a;
    auto back = [&](std::uint32_t ms) { return q - std::min(q, frames(ms)); };
    for (std::size_t j = back(on.soft_onset_lookback_ms), end = back(on.soft_onset_min_lead_ms);
         j < end && !r.soft_onset; ++j)
      r.soft_onset =
          static_cast<double>(env.hf[j]) >= th.hf_floor_db + on.soft_onset_hf_above_floor_db;
    std::size_t w0 = std::max(a, b - std::min(b, frames(on.soft_offset_window_ms)));
    std::size_t m = w0;
    float top = std::numeric_limits<float>::lowest();
    for (std::size_t k = w0; k < b; ++k)
      if (env.rms[k] > top) {
        top = env.rms[k];
        m = k;
      }
    if (m + 1 < b) {
      double slope = static_cast<double>(env.rms[b - 1] - top) / static_cast<double>(b - 1 - m);
      r.soft_offset = slope > slope_limit;
    } else {
      r.soft_offset = true;
    }
    out.regions.push_back(r);
  }

  // 16: the other audible stretches.
  Mask merged(n);
  for (std::size_t k = 0; k < n; ++k)
    merged[k] = !speech[k] && static_cast<double>(env.rms[k]) >= th.lo_db;
  fill_gaps(merged, frames(pr.breath.merge_gap_ms));
  const auto& br = pr.breath;
  for (auto [a, b] : runs(merged)) {
    if (std::any_of(speech.begin() + a, speech.begin() + b, [](auto s) { return s != 0; }))
      continue;
    const std::size_t len = b - a;
    std::size_t run_tonal = 0;
    for (std::size_t k = a; k < b; ++k) run_tonal += tonal(k);
    RegionKind kind;
    if (len <= frames(pr.click.max_ms + pr.envelope.win_ms)) {
      kind = RegionKind::Click;
    } else if (music_bed && len <= 2 * run_tonal) {
      kind = RegionKind::Music;
    } else if (len < frames(br.min_ms) || len > frames(br.max_ms)) {
      kind = RegionKind::Noise;
    } else {
      std::vector<float> flat;
      bool below = true;
      for (std::size_t k = a; k < b; ++k) {
        flat.push_back(spectral(env.spectra.flatness, k));
        below &= static_cast<double>(env.rms[k]) <= th.hi_db + br.max_above_hi_db;
      }
      kind = (*median(std::move(flat)) >= br.min_flatness && below) ? RegionKind::Breath
                                                                    : RegionKind::Noise;
    }
    out.regions.push_back(region(a, b, kind));
  }

  // 17.
  std::stable_sort(out.regions.begin(), out.regions.end(),
                   [](const Region& x, const Region& y) { return x.start < y.start; });
  return out;
}

bool has_speech(const vx_core::schema::media::MediaInfo& media,
                const vx_core::schema::speech::SpeechTrack& track) {
  if (vx_media::decode::has_silent_track(media)) return false;
  std::int64_t speech = 0;
  for (const Region& r : track.regions)
    if (r.kind == RegionKind::Speech)
      speech += std::max<std::int64_t>(0, r.end.value - r.start.value);
  const double seconds =
      static_cast<double>(speech) / std::max<std::uint32_t>(track.source_rate.get(), 1);
  // Written as the quiet case's negation so that an unmeasured (NaN) floor
  // leaves the recording to the transcriber.
  return !(seconds < kLeastSpeechSeconds && track.noise_floor_db <= kQuietFloorDb);
}

}  // namespace vx_acoustic::track
