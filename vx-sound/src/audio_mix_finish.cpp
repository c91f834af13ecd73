#include <algorithm>
#include <cmath>

#include "vx_sound/audio_mix_detect.hpp"

namespace vx_jobs::audio_mix {

namespace {

constexpr double kTargetLufs = -14.0;
constexpr double kTargetPeak = -1.2;
constexpr double kSilentLufs = -70.0;

void scale(std::vector<float>& samples, double db) {
  const double g = std::pow(10.0, db / 20.0);
  for (float& s : samples) s = static_cast<float>(s * g);
}

// A look-ahead peak limiter: no sample ends above 10^(ceiling/20). The gain
// ramps down over the 5 ms before each frame that needs it, falls at once
// and recovers over about 80 ms.
void limit(std::vector<float>& samples, std::uint32_t channels, std::uint32_t rate,
           double ceiling_db) {
  const std::size_t c = std::max<std::uint32_t>(channels, 1);
  const std::size_t frames = samples.size() / c;
  if (frames == 0) return;
  const auto ceiling = static_cast<float>(std::pow(10.0, ceiling_db / 20.0));
  std::vector<std::size_t> dips;
  std::vector<double> needed;
  for (std::size_t k = 0; k < frames; ++k) {
    float peak = 0;
    for (std::size_t j = 0; j < c; ++j) peak = std::max(peak, std::abs(samples[k * c + j]));
    if (peak > ceiling) {
      dips.push_back(k);
      needed.push_back(static_cast<double>(ceiling) / peak);
    }
  }
  if (dips.empty()) return;
  const std::size_t ahead = std::max<std::uint32_t>(rate / 200, 1);
  const double recover = std::exp(-1.0 / (std::max<std::uint32_t>(rate, 1) * 0.08));
  double gain = 1.0;
  std::size_t next = 0;  // the first dip not behind the frame
  for (std::size_t k = 0; k < frames; ++k) {
    while (next < dips.size() && dips[next] < k) ++next;
    double target = 1.0;
    for (std::size_t d = next; d < dips.size() && dips[d] <= k + ahead; ++d) {
      const double at = static_cast<double>(dips[d] - k) / static_cast<double>(ahead);
      target = std::min(target, needed[d] + (1.0 - needed[d]) * at);
    }
    gain = target < gain ? target : target + (gain - target) * recover;
    for (std::size_t j = 0; j < c; ++j) {
      float& s = samples[k * c + j];
      s = static_cast<float>(s * gain);
    }
  }
}

double correction(double lufs) {
  return std::isfinite(lufs) && lufs > kSilentLufs ? kTargetLufs - lufs : 0.0;
}

}  // namespace

std::expected<Loudness, std::string> finish(const vx_media::sidecar::Sidecar& runner,
                                            const std::filesystem::path& mix_dir,
                                            std::vector<float>& samples, std::uint32_t channels,
                                            std::uint32_t rate,
                                            const vx_media::sidecar::CancelToken* cancel) {
  auto before = measure(runner, mix_dir, samples, channels, rate, cancel);
  if (!before) return std::unexpected(before.error());
  scale(samples, correction(before->lufs));
  double ceiling = -1.5;
  limit(samples, channels, rate, ceiling);
  auto now = measure(runner, mix_dir, samples, channels, rate, cancel);
  if (!now) return std::unexpected(now.error());
  for (int round = 0; round < 3; ++round) {
    const double e = correction(now->lufs);
    if (now->peak <= kTargetPeak && std::abs(e) <= 0.2) break;
    scale(samples, e);
    if (now->peak > kTargetPeak) ceiling -= now->peak - kTargetPeak + 0.2;
    limit(samples, channels, rate, ceiling);
    now = measure(runner, mix_dir, samples, channels, rate, cancel);
    if (!now) return std::unexpected(now.error());
  }
  return Loudness{before->lufs, now->lufs, now->peak};
}

}  // namespace vx_jobs::audio_mix
