#include "vx_retake/voice.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

#include "vx_core/int128.hpp"

namespace vx_retake::voice {

namespace {

// A key whose signed order is the IEEE total order of the float.
std::int32_t total_order_key(float f) {
  const auto i = std::bit_cast<std::int32_t>(f);
  return i ^ ((i >> 31) & 0x7fffffff);
}

void sort_total(std::vector<float>& values) {
  std::stable_sort(values.begin(), values.end(),
                   [](float a, float b) { return total_order_key(a) < total_order_key(b); });
}

// floor(t × den ÷ num) for t ≥ 0, saturated to the largest 64-bit value.
std::uint64_t hop_index(std::int64_t t, std::uint64_t num, std::uint64_t den) {
  const vx_core::u128 q = static_cast<vx_core::u128>(static_cast<std::uint64_t>(t)) * den / num;
  return q > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                       : static_cast<std::uint64_t>(q);
}

constexpr std::uint32_t kDecimatedRate = 8000;
constexpr double kSilentFrame = 1e-9;
constexpr float kVoicedCorrelation = 0.5f;

bool frame_is_voiced(std::span<const float> z, std::size_t lag_min, std::size_t lag_max) {
  const std::size_t n = z.size();
  float best = std::numeric_limits<float>::lowest();
  for (std::size_t lag = lag_min; lag <= lag_max; ++lag) {
    double cross = 0, head = 0, tail = 0;
    for (std::size_t k = 0; k + lag < n; ++k) {
      cross += static_cast<double>(z[k]) * z[k + lag];
      head += static_cast<double>(z[k]) * z[k];
      tail += static_cast<double>(z[k + lag]) * z[k + lag];
    }
    const double energy = head * tail;
    const float c = energy > 0 ? static_cast<float>(cross / std::sqrt(energy)) : 0.0f;
    if (!std::isnan(c)) best = std::max(best, c);
  }
  return best >= kVoicedCorrelation;
}

template <class Get>
void write_relative(std::span<WordView> words, std::span<const std::optional<float>> raw,
                    std::optional<float> WordView::*field, Get relative) {
  const auto main = main_speaker(words);
  const auto filled = filled_speakers(words);
  std::vector<float> baseline;
  for (std::size_t k = 0; k < words.size() && k < raw.size(); ++k)
    if (raw[k] && (!main || filled[k] == main)) baseline.push_back(*raw[k]);
  const auto m = median(std::move(baseline));
  for (std::size_t k = 0; k < words.size(); ++k) {
    auto value = relative(m, k < raw.size() ? raw[k] : std::nullopt);
    words[k].*field = value;
  }
}

}  // namespace

std::optional<std::uint32_t> main_speaker(std::span<const WordView> words) {
  std::vector<const WordView*> at;
  at.reserve(words.size());
  for (const auto& w : words) at.push_back(&w);
  return main_speaker(std::span<const WordView* const>(at));
}

std::optional<std::uint32_t> main_speaker(std::span<const WordView* const> words) {
  std::map<std::uint32_t, std::size_t> counts;
  for (const auto* w : words)
    if (w->speaker) ++counts[*w->speaker];
  std::optional<std::uint32_t> best;
  std::size_t most = 0;
  for (auto [speaker, n] : counts)  // ascending, so a tie keeps the smaller number
    if (n > most) best = speaker, most = n;
  return best;
}

std::optional<float> median(std::vector<float> values) {
  if (values.empty()) return std::nullopt;
  sort_total(values);
  const std::size_t n = values.size();
  if (n % 2 == 1) return values[n / 2];
  return static_cast<float>((static_cast<double>(values[n / 2 - 1]) + values[n / 2]) * 0.5);
}

std::vector<std::optional<std::uint32_t>> filled_speakers(std::span<const WordView> words) {
  const std::size_t n = words.size();
  std::vector<std::optional<std::uint32_t>> before(n), after(n), out(n);
  std::optional<std::uint32_t> seen;
  for (std::size_t k = 0; k < n; ++k) {
    before[k] = seen;
    if (words[k].speaker) seen = words[k].speaker;
  }
  seen.reset();
  for (std::size_t k = n; k-- > 0;) {
    after[k] = seen;
    if (words[k].speaker) seen = words[k].speaker;
  }
  for (std::size_t k = 0; k < n; ++k) {
    if (words[k].speaker)
      out[k] = words[k].speaker;
    else if (before[k] && after[k] && *before[k] == *after[k])
      out[k] = before[k];
  }
  return out;
}

std::vector<float> levels_at(std::span<const WordView> words, std::span<const std::size_t> at) {
  std::vector<float> out;
  for (auto p : at)
    if (words[p].level_db) out.push_back(*words[p].level_db);
  return out;
}

std::vector<float> voicings_at(std::span<const WordView> words, std::span<const std::size_t> at) {
  std::vector<float> out;
  for (auto p : at)
    if (words[p].voicing) out.push_back(*words[p].voicing);
  return out;
}

std::optional<float> word_level_db(std::span<const float> rms, std::uint64_t num, std::uint64_t den,
                                   std::int64_t start, std::int64_t end) {
  if (start < 0 || num == 0 || den == 0 || end <= start) return std::nullopt;
  const std::uint64_t first = hop_index(start, num, den);
  std::uint64_t stop = hop_index(end, num, den);
  if (first < std::numeric_limits<std::uint64_t>::max()) stop = std::max(stop, first + 1);
  stop = std::min<std::uint64_t>(stop, rms.size());
  if (stop <= first) return std::nullopt;
  std::vector<float> values;
  for (std::uint64_t k = first; k < stop; ++k)
    if (std::isfinite(rms[k])) values.push_back(rms[k]);
  if (values.empty()) return std::nullopt;
  sort_total(values);
  return values[9 * (values.size() - 1) / 10];
}

std::optional<float> word_voicing(std::span<const float> samples, std::uint32_t rate,
                                  std::int64_t start, std::int64_t end) {
  const std::uint32_t d = std::max<std::uint32_t>(rate / kDecimatedRate, 1);
  const auto total = static_cast<std::int64_t>(samples.size());
  const std::int64_t s = std::max<std::int64_t>(start, 0);
  const std::int64_t e = std::clamp<std::int64_t>(end, 0, total);
  if (e <= s) return std::nullopt;
  const std::size_t m = static_cast<std::size_t>(e - s) / d;
  const std::size_t r = rate / d;
  const std::size_t frame = 30 * r / 1000, hop = r / 100, lag_min = r / 400;
  const std::size_t lag_max = std::min(frame - 1, 14 * r / 1000);
  if (hop == 0 || m < frame) return std::nullopt;

  std::vector<float> low(m);
  for (std::size_t j = 0; j < m; ++j) {
    float sum = 0;
    for (std::uint32_t k = 0; k < d; ++k) sum += samples[static_cast<std::size_t>(s) + j * d + k];
    low[j] = sum / static_cast<float>(d);
  }

  std::size_t active = 0, voiced = 0;
  std::vector<float> z(frame);
  for (std::size_t at = 0; at + frame <= m; at += hop) {
    float sum = 0;
    for (std::size_t k = 0; k < frame; ++k) sum += low[at + k];
    const float mean = sum / static_cast<float>(frame);
    double energy = 0;
    for (std::size_t k = 0; k < frame; ++k) {
      z[k] = low[at + k] - mean;
      energy += static_cast<double>(z[k]) * z[k];
    }
    if (energy <= kSilentFrame) continue;
    ++active;
    if (lag_max >= lag_min && frame_is_voiced(z, lag_min, lag_max)) ++voiced;
  }
  if (active == 0) return std::nullopt;
  return static_cast<float>(voiced) / static_cast<float>(active);
}

void relative_levels(std::span<WordView> words, std::span<const std::optional<float>> levels) {
  write_relative(words, levels, &WordView::level_db,
                 [](std::optional<float> m, std::optional<float> raw) -> std::optional<float> {
                   if (!m || !raw) return std::nullopt;
                   return *raw - *m;
                 });
}

void relative_voicing(std::span<WordView> words, std::span<const std::optional<float>> voicings) {
  write_relative(words, voicings, &WordView::voicing,
                 [](std::optional<float> m, std::optional<float> raw) -> std::optional<float> {
                   if (!m || !(*m > 0.0f) || !raw) return std::nullopt;
                   return *raw / *m;
                 });
}

void measure(std::span<WordView> words, const vx_core::schema::transcript::Transcript& transcript,
             const vx_acoustic::arrays::ArrayFile* rms,
             const vx_acoustic::arrays::ArrayFile* mono) {
  if (!rms) return;
  std::unordered_map<std::uint32_t, const vx_core::schema::transcript::Word*> by_number;
  for (const auto& w : transcript.words) by_number.try_emplace(w.i, &w);
  std::vector<std::optional<float>> levels(words.size()), voicings(words.size());
  for (std::size_t k = 0; k < words.size(); ++k) {
    auto it = by_number.find(words[k].i);
    if (it == by_number.end()) continue;
    const auto& w = *it->second;
    std::int64_t s = w.start.value, e = w.end.value;
    if (w.aligned_start && w.aligned_end && w.aligned_end->value > w.aligned_start->value)
      s = w.aligned_start->value, e = w.aligned_end->value;
    if (rms->period.num > 0 && rms->period.den > 0)
      levels[k] = word_level_db(rms->values, static_cast<std::uint64_t>(rms->period.num),
                                static_cast<std::uint64_t>(rms->period.den), s, e);
    // The mono audio is at the source rate: its sample index is the word's tick.
    if (mono) voicings[k] = word_voicing(mono->values, mono->rate, s, e);
  }
  relative_levels(words, levels);
  if (mono) relative_voicing(words, voicings);
}

}  // namespace vx_retake::voice
