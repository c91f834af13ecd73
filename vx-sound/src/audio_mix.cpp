#include "vx_sound/audio_mix.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <string>
#include <system_error>

#include "vx_jobs/folder.hpp"
#include "vx_sound/audio_mix_json.hpp"
#include "vx_jobs/loaders.hpp"
#include "vx_sound/loaders.hpp"

namespace vx_jobs::audio_mix {

namespace fs = std::filesystem;

bool is_noisy(double floor_db, double speech_db) {
  return speech_db - floor_db < 35 || floor_db > -60;
}

std::optional<Detection> load_detection(const fs::path& mix_dir) {
  auto got = loaders::load_current<DetectionFile>(
      loaders::rows::mix_detection, mix_dir / "detect.json",
      [](const DetectionFile& f) { return f.version == kVersion; });
  if (!got || !*got) return std::nullopt;
  return (*got)->detection;
}

std::expected<void, vx_core::files::FileError> save_detection(const fs::path& mix_dir,
                                                              const Detection& detection) {
  return detail::save_in(mix_dir, "detect.json", DetectionFile{std::string(kVersion), detection},
                         "creating mix dir", {vx_core::record::Layout::Compact});
}

fs::path report_path(const fs::path& mix_dir, std::string_view key) {
  return mix_dir / ("preview_" + std::string(key) + ".json");
}

fs::path preview_audio_path(const fs::path& mix_dir, std::string_view key) {
  return mix_dir / ("preview_" + std::string(key) + ".wav");
}

std::optional<Report> load_report(const fs::path& mix_dir, std::string_view key) {
  std::error_code ec;
  if (!fs::is_regular_file(preview_audio_path(mix_dir, key), ec)) return std::nullopt;
  auto got = loaders::load<Report>(loaders::rows::mix_report, report_path(mix_dir, key));
  return got ? std::move(*got) : std::nullopt;
}

std::expected<void, vx_core::files::FileError> save_report(const fs::path& mix_dir,
                                                           std::string_view key,
                                                           const Report& report) {
  return detail::save_in(mix_dir, report_path(mix_dir, key).filename().string(), report,
                         "creating mix dir", {vx_core::record::Layout::Compact});
}

std::expected<void, vx_core::files::FileError> save_loudness(const fs::path& mix_dir,
                                                             const Loudness& loudness) {
  return detail::save_in(mix_dir, "loudness.json", loudness, "creating mix dir",
                         {vx_core::record::Layout::Compact});
}

std::vector<std::int64_t> inner_cuts(std::span<const std::int64_t> cuts, std::int64_t frames) {
  std::vector<std::int64_t> out;
  for (std::int64_t c : cuts)
    if (c > 0 && c < frames) out.push_back(c);
  return out;
}

std::vector<std::int64_t> boundaries(std::span<const std::int64_t> cuts, std::int64_t frames) {
  std::vector<std::int64_t> out{0};
  for (std::int64_t c : inner_cuts(cuts, frames)) out.push_back(c);
  out.push_back(frames);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<std::pair<std::int64_t, std::int64_t>> piece_bounds(
    std::span<const std::int64_t> boundaries) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  for (std::size_t i = 1; i < boundaries.size(); ++i)
    out.emplace_back(boundaries[i - 1], boundaries[i]);
  return out;
}

std::vector<std::optional<double>> piece_levels(
    std::span<const std::pair<std::int64_t, std::int64_t>> pieces,
    std::span<const SpeechRegion> regions, std::span<const float> samples, int channels,
    std::uint32_t sample_rate) {
  const std::int64_t ch = std::max(channels, 1);
  const std::int64_t frames = static_cast<std::int64_t>(samples.size()) / ch;
  std::vector<std::optional<double>> out;
  out.reserve(pieces.size());
  for (const auto& [s, e] : pieces) {
    std::int64_t speech = 0;
    double sum = 0;
    for (const SpeechRegion& r : regions) {
      if (r.flag) continue;
      const std::int64_t lo = std::max(s, r.start), hi = std::min(e, r.end);
      if (lo >= hi) continue;
      speech += hi - lo;
      for (std::int64_t f = std::max<std::int64_t>(lo, 0); f < std::min(hi, frames); ++f)
        for (std::int64_t c = 0; c < ch; ++c) {
          const double x = samples[static_cast<std::size_t>(f * ch + c)];
          sum += x * x;
        }
    }
    if (speech >= static_cast<std::int64_t>(sample_rate / 2) && speech > 0)
      out.push_back(10.0 * std::log10(sum / (static_cast<double>(speech) * ch) + 1e-20));
    else
      out.push_back(std::nullopt);
  }
  return out;
}

std::vector<double> present_levels(std::span<const std::optional<double>> levels) {
  std::vector<double> out;
  for (const auto& l : levels)
    if (l) out.push_back(*l);
  return out;
}

std::vector<double> piece_gains(std::span<const std::optional<double>> levels) {
  std::vector<double> sorted = present_levels(levels);
  std::sort(sorted.begin(), sorted.end(),
            [](double a, double b) { return std::strong_order(a, b) < 0; });
  std::vector<double> out;
  out.reserve(levels.size());
  for (const auto& l : levels)
    out.push_back(l && !sorted.empty() ? std::clamp(sorted[sorted.size() / 2] - *l, -6.0, 6.0)
                                       : 0.0);
  return out;
}

std::vector<float> mono_mix(std::span<const float> samples, int channels, std::int64_t first,
                            std::int64_t end) {
  const std::int64_t ch = std::max(channels, 1);
  std::vector<float> out;
  out.reserve(static_cast<std::size_t>(std::max<std::int64_t>(end - first, 0)));
  for (std::int64_t f = first; f < end; ++f) {
    float sum = 0;
    for (std::int64_t c = 0; c < ch; ++c) sum += samples[static_cast<std::size_t>(f * ch + c)];
    out.push_back(sum / static_cast<float>(ch));
  }
  return out;
}

std::vector<std::pair<std::int64_t, std::int64_t>> speech_bounds(
    std::span<const SpeechRegion> regions, std::int64_t frames) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  for (const SpeechRegion& r : regions)
    if (!r.flag)
      out.emplace_back(std::clamp<std::int64_t>(r.start, 0, frames),
                       std::clamp<std::int64_t>(r.end, 0, frames));
  return out;
}

std::vector<std::pair<std::int64_t, std::int64_t>> noise_stretches(
    std::vector<std::pair<std::int64_t, std::int64_t>> speech, std::int64_t frames,
    std::uint32_t sample_rate, std::uint32_t shrink_per_second) {
  std::sort(speech.begin(), speech.end());
  std::vector<std::pair<std::int64_t, std::int64_t>> gaps;
  std::int64_t cursor = 0;
  for (const auto& [s, e] : speech) {
    if (s > cursor) gaps.emplace_back(cursor, s);
    cursor = std::max(cursor, e);
  }
  if (frames > cursor) gaps.emplace_back(cursor, frames);

  const std::int64_t shrink = sample_rate / std::max<std::uint32_t>(shrink_per_second, 1);
  std::int64_t left = 120 * static_cast<std::int64_t>(sample_rate);
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  for (const auto& [s, e] : gaps) {
    if (left <= 0) break;
    if (e - s <= 4800 || e - s <= 2 * shrink) continue;
    const std::int64_t from = s + shrink;
    const std::int64_t to = std::min(e - shrink, from + left);
    out.emplace_back(from, to);
    left -= to - from;
  }
  return out;
}

}  // namespace vx_jobs::audio_mix
