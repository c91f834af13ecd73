#include "vx_layers/layers_mix.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>

#include "vx_jobs/pcm_pipe.hpp"
#include "vx_core/int128.hpp"
#include "vx_layers/layers_lists.hpp"
#include "vx_jobs/text.hpp"

namespace vx_jobs::layers {

namespace {

using vx_core::i128;
using vx_media::sidecar::Tool;

// `value` counted at rate `from` turned into rate `to`, rounded down.
std::int64_t mix_rescale(std::int64_t value, std::uint32_t to, std::uint32_t from) {
  return static_cast<std::int64_t>(static_cast<i128>(value) * std::max<std::uint32_t>(to, 1) /
                                   std::max<std::uint32_t>(from, 1));
}

vx_media::sidecar::RunOptions mix_run(const LayerSound& sound,
                                      const vx_media::sidecar::CancelToken* cancel) {
  vx_media::sidecar::RunOptions options;
  options.stage = "mixing a layer video's sound";
  options.path = sound.path;
  options.cancel = cancel;
  options.timeout = std::chrono::seconds(300);
  return options;
}

// The channel count of the file's first sound stream; 0 when it has none.
std::expected<std::uint32_t, std::string> mix_channels(
    const vx_media::sidecar::Sidecar& tools, const LayerSound& sound,
    const vx_media::sidecar::CancelToken* cancel) {
  auto answer = tools.run(Tool::Ffprobe,
                          {"-v", "error", "-select_streams", "a:0", "-show_entries",
                           "stream=channels", "-of", "csv=p=0", sound.path.string()},
                          mix_run(sound, cancel));
  if (!answer) return std::unexpected(answer.error().message());
  const std::string_view text = text::trim(answer->stdout_bytes);
  std::uint32_t channels = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), channels);
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return channels;
}

}  // namespace

std::expected<DecodedSound, std::string> decode_sound(
    const vx_media::sidecar::Sidecar& tools, const LayerSound& sound, std::uint32_t plan_rate,
    std::uint32_t rate, const vx_media::sidecar::CancelToken* cancel) {
  auto channels = mix_channels(tools, sound, cancel);
  if (!channels) return std::unexpected(channels.error());
  if (*channels == 0) return std::unexpected("the file has no sound");
  const double seconds =
      static_cast<double>(sound.len) / static_cast<double>(std::max<std::uint32_t>(plan_rate, 1));
  auto samples =
      pcm::read_floats(tools,
                       {"-v", "error", "-ss", fmt::format("{:.6f}", std::max(sound.src_in_s, 0.0)),
                        "-t", fmt::format("{:.6f}", seconds), "-i", sound.path.string(), "-map",
                        "0:a:0", "-ar", std::to_string(std::max<std::uint32_t>(rate, 1)), "-c:a",
                        "pcm_f32le", "-f", "f32le", "pipe:1"},
                       mix_run(sound, cancel));
  if (!samples) return std::unexpected(samples.error());
  DecodedSound out;
  out.channels = *channels;
  out.samples = std::move(*samples);
  out.samples.resize(out.samples.size() / out.channels * out.channels);
  return out;
}

void mix_sound(vx_render::audio::FinalAudio& mix, std::uint32_t plan_rate, const LayerSound& sound,
               const DecodedSound& decoded, std::int64_t fade) {
  const std::uint32_t channels = std::max<std::uint32_t>(mix.channels, 1);
  std::vector<float> remapped;
  std::span<const float> from = decoded.samples;
  if (decoded.channels != channels) {
    remapped = remap_channels(from, std::max<std::uint32_t>(decoded.channels, 1), channels);
    from = remapped;
  }
  const std::int64_t start = mix_rescale(sound.start, mix.rate, plan_rate);
  const std::int64_t total = static_cast<std::int64_t>(mix.samples.size() / channels);
  const std::int64_t n = std::min(mix_rescale(sound.len, mix.rate, plan_rate),
                                  static_cast<std::int64_t>(from.size() / channels));
  const std::int64_t ramp = std::clamp<std::int64_t>(fade, 0, n / 2);
  std::optional<vx_animate::keyframes::Track> keys;
  if (sound.volume && !sound.volume->keys.empty())
    keys = vx_animate::keyframes::normalized(sound.volume->keys);
  const float level = level_gain(sound.volume_db, false);
  for (std::int64_t i = std::max<std::int64_t>(0, -start); i < n && start + i < total; ++i) {
    double gain = keys ? level_gain(*vx_animate::keyframes::value_at(
                                        *keys, mix_rescale(i, plan_rate, mix.rate)),
                                    false)
                       : level;
    if (i < ramp) gain *= (static_cast<double>(i) + 0.5) / static_cast<double>(ramp);
    if (n - 1 - i < ramp)
      gain *= (static_cast<double>(n - 1 - i) + 0.5) / static_cast<double>(ramp);
    const auto at = static_cast<std::size_t>(start + i) * channels;
    const auto in = static_cast<std::size_t>(i) * channels;
    for (std::uint32_t c = 0; c < channels; ++c)
      mix.samples[at + c] += static_cast<float>(from[in + c] * gain);
  }
}

std::expected<void, std::string> mix_sounds(const vx_media::sidecar::Sidecar& tools,
                                            vx_render::audio::FinalAudio& mix,
                                            std::span<const LayerSound> sounds,
                                            std::uint32_t plan_rate, std::uint32_t fade_ms,
                                            const vx_media::sidecar::CancelToken* cancel) {
  std::vector<DecodedSound> decoded;
  decoded.reserve(sounds.size());
  for (const LayerSound& sound : sounds) {
    auto one = decode_sound(tools, sound, plan_rate, mix.rate, cancel);
    if (!one) {
      // A stopped export says so as it is, not as a file that failed.
      if (cancel && cancel->is_cancelled()) return std::unexpected(one.error());
      return std::unexpected(
          fmt::format("A layer video's sound couldn't be read: {}", one.error()));
    }
    decoded.push_back(std::move(*one));
  }
  const std::int64_t fade = static_cast<std::int64_t>(fade_ms) * mix.rate / 1000;
  for (std::size_t i = 0; i < sounds.size(); ++i)
    mix_sound(mix, plan_rate, sounds[i], decoded[i], fade);
  return {};
}

}  // namespace vx_jobs::layers
