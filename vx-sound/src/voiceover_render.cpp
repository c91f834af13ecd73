#include "vx_sound/voiceover_render.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "vx_jobs/pcm_pipe.hpp"
#include "vx_core/int128.hpp"
#include "vx_render/audio.hpp"

namespace vx_jobs::voiceover {

namespace fs = std::filesystem;

namespace {

std::int64_t on_timeline(std::int64_t take_samples, std::uint32_t rate) {
  return static_cast<std::int64_t>(static_cast<vx_core::i128>(take_samples) * rate / kFileRate);
}

}  // namespace

std::vector<std::pair<std::int64_t, std::int64_t>> spans(const Mix& mix, std::uint32_t rate) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  for (const Take& t : mix.takes) out.emplace_back(t.at, t.at + on_timeline(t.len, rate));
  std::sort(out.begin(), out.end());
  return out;
}

std::expected<std::vector<float>, std::string> decode_take(
    const vx_media::sidecar::Sidecar& runner, const Take& take, std::uint32_t rate,
    const vx_media::sidecar::CancelToken* cancel) {
  vx_media::sidecar::RunOptions options;
  options.stage = "voiceover";
  options.path = take.file;
  options.timeout = std::chrono::seconds(600);
  options.cancel = cancel;
  const double per_second = static_cast<double>(kFileRate);
  return pcm::read_floats(
      runner,
      {"-v", "error", "-nostdin", "-ss", fmt::format("{:.6f}", take.src_in / per_second), "-t",
       fmt::format("{:.6f}", take.len / per_second), "-i", take.file.string(), "-af",
       fmt::format("aresample={}:resampler=soxr:precision=28,volume={:.3f}dB", rate,
                   gain_db(take).gain),
       "-ac", "1", "-f", "f32le", "pipe:1"},
      options);
}

std::expected<void, std::string> mix(const vx_media::sidecar::Sidecar& runner, const Mix& takes,
                                     std::vector<float>& buffer, std::uint32_t rate,
                                     std::uint32_t channels,
                                     const vx_media::sidecar::CancelToken* cancel) {
  const std::size_t c = std::max<std::uint32_t>(channels, 1);
  const auto frames = static_cast<std::int64_t>(buffer.size() / c);
  for (const Take& take : takes.takes) {
    auto samples = decode_take(runner, take, rate, cancel);
    if (!samples) return std::unexpected(samples.error());
    const std::int64_t s = std::max<std::int64_t>(take.at, 0);
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(samples->size()) && s + i < frames; ++i)
      for (std::size_t k = 0; k < c; ++k)
        buffer[static_cast<std::size_t>(s + i) * c + k] += (*samples)[static_cast<std::size_t>(i)];
  }
  return {};
}

std::expected<std::vector<Written>, std::string> write_files(
    const vx_media::sidecar::Sidecar& runner, const Mix& takes, std::uint32_t rate,
    const fs::path& folder, const vx_media::sidecar::CancelToken* cancel) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(fmt::format("creating {}: {}", folder.string(), ec.message()));
  std::vector<Written> out;
  std::size_t n = 0;
  for (const Take& take : takes.takes) {
    auto samples = decode_take(runner, take, static_cast<std::uint32_t>(kFileRate), cancel);
    if (!samples) return std::unexpected(samples.error());
    const fs::path file = folder / fmt::format("Voiceover {}.wav", ++n);
    vx_render::audio::FinalAudio audio;
    audio.samples = std::move(*samples);
    audio.channels = 1;
    audio.rate = static_cast<std::uint32_t>(kFileRate);
    if (auto wrote = vx_render::audio::write_wav(file, audio, vx_render::audio::SampleFormat::S24);
        !wrote)
      return std::unexpected(wrote.error().message());
    out.emplace_back(file, take.at, on_timeline(take.len, rate));
  }
  return out;
}

}  // namespace vx_jobs::voiceover
