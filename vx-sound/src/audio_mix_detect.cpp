#include "vx_sound/audio_mix_detect.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <system_error>
#include <vector>

#include "vx_jobs/pcm_pipe.hpp"

namespace vx_jobs::audio_mix {

namespace fs = std::filesystem;

namespace {

// Gaps shorter than this many frames are pauses in the speech, not room.
constexpr std::int64_t kShortestGap = 4800;
constexpr std::int64_t kBudgetSeconds = 120;
constexpr double kTiny = 1e-20;

double db(double power) {
  return 10.0 * std::log10(power + kTiny);
}

// The spans in order until `budget` frames are gathered, the last cut short.
std::vector<Gap> within(std::span<const Gap> spans, std::int64_t budget) {
  std::vector<Gap> out;
  for (const auto& [s, e] : spans) {
    if (budget <= 0) break;
    const std::int64_t to = std::min(e, s + budget);
    if (to <= s) continue;
    out.emplace_back(s, to);
    budget -= to - s;
  }
  return out;
}

std::int64_t total(std::span<const Gap> spans) {
  std::int64_t sum = 0;
  for (const auto& [s, e] : spans) sum += std::max<std::int64_t>(e - s, 0);
  return sum;
}

// The Goertzel power at `freq` in dB, averaged over every whole second that
// fits inside a span; -200 when none fits.
double power_at(std::span<const float> mono, std::uint32_t rate, std::span<const Gap> spans,
                double freq) {
  const double c = std::cos(2.0 * std::numbers::pi * freq / rate);
  const auto size = static_cast<std::int64_t>(mono.size());
  double sum = 0;
  std::int64_t blocks = 0;
  for (auto [s, e] : spans) {
    s = std::clamp<std::int64_t>(s, 0, size);
    e = std::clamp<std::int64_t>(e, 0, size);
    for (std::int64_t at = s; at + rate <= e; at += rate) {
      double s1 = 0, s2 = 0;
      for (std::int64_t i = at; i < at + rate; ++i) {
        const double next = mono[static_cast<std::size_t>(i)] + 2.0 * c * s1 - s2;
        s2 = s1;
        s1 = next;
      }
      sum += s1 * s1 + s2 * s2 - 2.0 * c * s1 * s2;
      ++blocks;
    }
  }
  return blocks == 0 ? -200.0 : db(sum / static_cast<double>(blocks));
}

// The mean prominence of the first three harmonics of `f0` over their
// neighbours 7 Hz either side.
double hum_score(std::span<const float> mono, std::uint32_t rate, std::span<const Gap> spans,
                 double f0) {
  double sum = 0;
  for (int k = 1; k <= 3; ++k) {
    const double f = k * f0;
    sum += power_at(mono, rate, spans, f) -
           (power_at(mono, rate, spans, f - 7) + power_at(mono, rate, spans, f + 7)) / 2;
  }
  return sum / 3;
}

std::string one_decimal(double v) {
  return fmt::format("{:.1f}", v);
}

// The first word after `prefix` on the first line that starts with it and
// whose word reads as a number.
std::optional<double> summary_value(std::string_view summary, std::string_view prefix) {
  while (!summary.empty()) {
    const auto nl = summary.find('\n');
    std::string_view line = summary.substr(0, nl);
    summary = nl == std::string_view::npos ? std::string_view{} : summary.substr(nl + 1);
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) continue;
    line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    if (!line.starts_with(prefix)) continue;
    std::string_view rest = line.substr(prefix.size());
    const auto from = rest.find_first_not_of(" \t");
    if (from == std::string_view::npos) continue;
    rest = rest.substr(from);
    const std::string_view word = rest.substr(0, rest.find_first_of(" \t"));
    double value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec == std::errc{} && end == word.data() + word.size()) return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> detect_hum(std::span<const float> mono, std::uint32_t rate,
                                        std::span<const Gap> gaps) {
  const std::vector<Gap> whole{{0, static_cast<std::int64_t>(mono.size())}};
  const std::span<const Gap> spans =
      total(gaps) < static_cast<std::int64_t>(rate / 2) ? std::span<const Gap>(whole) : gaps;
  const double at50 = hum_score(mono, rate, spans, 50);
  const double at60 = hum_score(mono, rate, spans, 60);
  if (std::max(at50, at60) < 10) return std::nullopt;
  return at50 < at60 ? 60u : 50u;
}

bool rumble(std::span<const float> mono, std::uint32_t rate, std::span<const Gap> gaps) {
  const double w = 2.0 * std::numbers::pi * 80.0 / rate;
  const double alpha = std::sin(w) / std::numbers::sqrt2;
  const double a0 = 1 + alpha;
  const double b0 = (1 - std::cos(w)) / (2 * a0);
  const double b1 = (1 - std::cos(w)) / a0;
  const double a1 = -2 * std::cos(w) / a0;
  const double a2 = (1 - alpha) / a0;
  const auto size = static_cast<std::int64_t>(mono.size());
  const std::int64_t settle = rate / 50;
  double low = 0, full = 0;
  std::int64_t n = 0;
  for (auto [s, e] : gaps) {
    s = std::clamp<std::int64_t>(s, 0, size);
    e = std::clamp<std::int64_t>(e, 0, size);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::int64_t i = s; i < e; ++i) {
      const double x = mono[static_cast<std::size_t>(i)];
      const double y = b0 * x + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      if (i - s < settle) continue;
      low += y * y;
      full += x * x;
      ++n;
    }
  }
  if (n < static_cast<std::int64_t>(rate / 2)) return false;
  const double low_db = db(low / static_cast<double>(n));
  const double full_db = db(full / static_cast<double>(n));
  return low_db > -65 && low_db > full_db - 2;
}

Detection detect(const fs::path& mix_dir, const vx_core::schema::speech::SpeechTrack& speech,
                 const vx_render::audio::SourceAudio& source) {
  if (auto cached = load_detection(mix_dir)) return *cached;
  const int channels = static_cast<int>(std::max<std::uint32_t>(source.channels, 1));
  const std::uint32_t rate = std::max<std::uint32_t>(source.rate, 1);
  const auto frames = static_cast<std::int64_t>(source.samples.size()) / channels;
  const std::vector<float> mono = mono_mix(source.samples, channels, 0, frames);

  std::vector<SpeechRegion> regions;
  for (const auto& r : speech.regions)
    regions.push_back(
        {r.start.value, r.end.value, r.kind != vx_core::schema::speech::RegionKind::Speech});
  auto spans = speech_bounds(regions, frames);
  std::sort(spans.begin(), spans.end());
  const auto gaps = noise_stretches(spans, frames, rate, 20);
  const auto budget = within(spans, kBudgetSeconds * rate);

  Detection d;
  double sum = 0;
  for (const auto& [s, e] : budget)
    for (std::int64_t i = s; i < e; ++i) {
      const double x = mono[static_cast<std::size_t>(i)];
      sum += x * x;
    }
  const std::int64_t used = total(budget);
  d.speech_db = used == 0 ? -120.0 : db(sum / static_cast<double>(used));
  d.floor_db = speech.noise_floor_db;
  d.noise = is_noisy(d.floor_db, d.speech_db);
  if (!gaps.empty()) d.hum = detect_hum(mono, rate, gaps);
  d.rumble = rumble(mono, rate, gaps);
  // A cache that cannot be written is only worked out again next time.
  (void)save_detection(mix_dir, d);
  return d;
}

std::optional<std::string> cleanup_filter(Strength strength, const Detection& detection) {
  std::vector<std::string> parts;
  if (detection.rumble) parts.emplace_back("highpass=f=80:poles=2");
  if (detection.hum)
    for (std::uint32_t k = 1; k <= 4; ++k)
      parts.push_back(fmt::format("equalizer=f={}:t=q:w=12:g=-24", k * *detection.hum));
  if (detection.noise) {
    const double amount = strength == Strength::Light    ? 6.0
                          : strength == Strength::Normal ? 10.0
                                                         : 15.0;
    parts.push_back(fmt::format("afftdn=nr={}:nf={}:tn=1:om=o", one_decimal(amount),
                                one_decimal(std::clamp(detection.floor_db, -80.0, -20.0))));
  }
  if (parts.empty()) return std::nullopt;
  return fmt::format("{}", fmt::join(parts, ","));
}

std::expected<Measurement, std::string> read_measurement(std::string_view log) {
  const auto at = log.rfind("Summary:");
  const std::string_view summary = at == std::string_view::npos ? log : log.substr(at + 8);
  const auto lufs = summary_value(summary, "I:");
  if (!lufs) return std::unexpected(std::string("the loudness couldn't be read"));
  return Measurement{*lufs, summary_value(summary, "Peak:").value_or(-1.0)};
}

std::expected<Measurement, std::string> measure(const vx_media::sidecar::Sidecar& runner,
                                                const fs::path& mix_dir,
                                                std::span<const float> samples,
                                                std::uint32_t channels, std::uint32_t rate,
                                                const vx_media::sidecar::CancelToken* cancel) {
  auto staged = pcm::write_temporary(mix_dir, "mix_measure", samples);
  if (!staged) return std::unexpected(staged.error());
  const fs::path input = *staged;
  vx_media::sidecar::RunOptions options;
  options.stage = "measuring the loudness";
  options.path = input;
  options.cancel = cancel;
  options.timeout = std::chrono::seconds(600);
  auto ran =
      runner.run(vx_media::sidecar::Tool::Ffmpeg,
                 {"-nostdin", "-hide_banner", "-v", "info", "-f", "f32le", "-ar",
                  std::to_string(rate), "-ac", std::to_string(std::max<std::uint32_t>(channels, 1)),
                  "-i", input.string(), "-nostats", "-af", "ebur128=peak=true", "-f", "null", "-"},
                 options);
  std::error_code ec;
  fs::remove(input, ec);
  // The runner's message opens with the run's label.
  if (!ran) return std::unexpected(ran.error().message());
  return read_measurement(ran->stderr_tail);
}

}  // namespace vx_jobs::audio_mix
