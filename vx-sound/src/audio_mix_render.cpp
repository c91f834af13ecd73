#include "vx_sound/audio_mix_render.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "vx_jobs/pcm_pipe.hpp"
#include "vx_sound/audio_mix_detect.hpp"
#include "vx_layers/layers_mix.hpp"

namespace vx_jobs::audio_mix {

namespace fs = std::filesystem;

namespace {

// Above this peak (about -1 dBFS) a mix with effects or music is limited.
constexpr float kLimitPeak = 0.891f;
constexpr std::string_view kLimiter =
    "alimiter=limit=0.891:attack=5:release=50:level=disabled:latency=1";

std::int64_t frames_of(const std::vector<float>& samples, std::uint32_t channels) {
  return static_cast<std::int64_t>(samples.size() / std::max<std::uint32_t>(channels, 1));
}

// Multiplies every sample of each frame by `gain(frame)`.
template <class Gain>
void scale_frames(std::vector<float>& samples, std::uint32_t channels, std::int64_t first,
                  std::int64_t end, Gain gain) {
  const std::size_t c = std::max<std::uint32_t>(channels, 1);
  for (std::int64_t p = first; p < end; ++p) {
    const double g = gain(p);
    for (std::size_t k = 0; k < c; ++k) {
      float& s = samples[static_cast<std::size_t>(p) * c + k];
      s = static_cast<float>(s * g);
    }
  }
}

void add_into(std::vector<float>& to, std::span<const float> from) {
  for (std::size_t i = 0; i < to.size() && i < from.size(); ++i) to[i] += from[i];
}

}  // namespace

void duck(std::vector<float>& samples, std::uint32_t channels, std::uint32_t rate,
          std::span<const Span> spans, std::int64_t frames, double depth_db) {
  if (depth_db <= 0) return;
  const auto env = music::duck_envelope_depth(spans, frames, rate, depth_db);
  const std::int64_t hop = std::max<std::int64_t>(rate / 100, 1);
  frames = std::min(frames, frames_of(samples, channels));
  scale_frames(samples, channels, 0, frames, [&](std::int64_t k) {
    const auto i = static_cast<std::size_t>(k / hop);
    const double t = i < env.size() ? env[i] : depth_db;
    const double u = i + 1 < env.size() ? env[i + 1] : t;
    const double at = t + static_cast<double>(k % hop) / static_cast<double>(hop) * (u - t);
    return std::pow(10.0, (at - depth_db) / 20.0);
  });
}

std::expected<void, std::string> filter(const vx_media::sidecar::Sidecar& runner,
                                        const fs::path& mix_dir, std::vector<float>& samples,
                                        std::uint32_t rate, std::uint32_t channels,
                                        std::string_view chain,
                                        const vx_media::sidecar::CancelToken* cancel) {
  auto staged = pcm::write_temporary(mix_dir, "mix_in", samples);
  if (!staged) return std::unexpected(staged.error());
  const fs::path input = *staged;
  const std::string r = std::to_string(rate);
  const std::string c = std::to_string(std::max<std::uint32_t>(channels, 1));
  vx_media::sidecar::RunOptions options;
  options.stage = "mixing the audio";
  options.path = input;
  options.cancel = cancel;
  options.timeout = std::chrono::seconds(1800);
  auto out = pcm::read_floats(
      runner,
      {"-nostdin", "-hide_banner", "-v",  "error", "-f",           "f32le", "-ar",
       r,          "-ac",          c,     "-i",    input.string(), "-af",   std::string(chain),
       "-f",       "f32le",        "-ar", r,       "-ac",          c,       "pipe:1"},
      options);
  std::error_code ec;
  fs::remove(input, ec);
  if (!out) return std::unexpected(out.error());
  out->resize(samples.size(), 0.0f);
  samples = std::move(*out);
  return {};
}

void clip_gain_keyed(std::vector<float>& samples, std::uint32_t channels, std::uint32_t rate,
                     std::span<const std::int64_t> keep_starts, std::span<const float> clip_gains,
                     const ClipKeys& clip_keys) {
  const auto keyed = [&](std::size_t j) { return j < clip_keys.size() && clip_keys[j]; };
  bool any_keys = false;
  for (std::size_t j = 0; j < clip_keys.size(); ++j) any_keys = any_keys || keyed(j);
  if (!any_keys && std::all_of(clip_gains.begin(), clip_gains.end(),
                               [](float g) { return std::abs(g - 1.0f) <= 0.000001f; }))
    return;
  const std::int64_t frames = frames_of(samples, channels);
  const auto v = [&](std::size_t j) { return j < clip_gains.size() ? clip_gains[j] : 1.0; };
  const std::int64_t w = rate / 200;
  const double e = static_cast<double>(std::max<std::int64_t>(2 * w, 1));
  for (std::size_t i = 0; i < keep_starts.size(); ++i) {
    const std::int64_t start = std::clamp<std::int64_t>(keep_starts[i], 0, frames);
    const std::int64_t end = std::clamp<std::int64_t>(
        i + 1 < keep_starts.size() ? keep_starts[i + 1] : frames, 0, frames);
    const bool next = i + 1 < keep_starts.size();
    // A muted clip stays muted whatever its keys say.
    const bool follows_keys = keyed(i) && !(i < clip_gains.size() && clip_gains[i] <= 0);
    scale_frames(samples, channels, start, end, [&](std::int64_t p) {
      double g = v(i);
      if (follows_keys) {
        const auto& [track, base] = *clip_keys[i];
        const double k = vx_animate::keyframes::value_at(track, p - start).value_or(0.0);
        g = base * std::pow(10.0, std::clamp(k, -60.0, 12.0) / 20.0);
      }
      // The ramps meet half-way at each join, so no step is heard there.
      if (i > 0 && p < start + w) g = v(i - 1) + ((p - start) / e + 0.5) * (v(i) - v(i - 1));
      if (next && p >= end - w) g = v(i) + (p - (end - w)) / e * (v(i + 1) - v(i));
      return g;
    });
  }
}

std::vector<double> level_pieces(std::vector<float>& samples, std::uint32_t channels,
                                 std::uint32_t rate, std::span<const std::int64_t> keep_starts,
                                 std::span<const Span> speech) {
  const std::int64_t frames = frames_of(samples, channels);
  const auto bounds = boundaries(keep_starts, frames);
  const auto pieces = piece_bounds(bounds);
  std::vector<SpeechRegion> regions;
  for (const auto& [s, e] : speech) regions.push_back({s, e, false});
  const auto levels = piece_levels(pieces, regions, samples, static_cast<int>(channels), rate);
  if (present_levels(levels).size() < 2) return std::vector<double>(pieces.size(), 0.0);
  const auto gains = piece_gains(levels);
  const std::int64_t l = rate / 50;
  const double n = static_cast<double>(std::max<std::int64_t>(rate / 25, 1));
  const auto g = [&](std::size_t j) { return std::pow(10.0, gains[j] / 20.0); };
  for (std::size_t j = 0; j < pieces.size(); ++j) {
    const auto [from, to] = pieces[j];
    scale_frames(samples, channels, from, to, [&](std::int64_t p) {
      double gain = g(j);
      if (j > 0 && p < from + l)
        gain = g(j - 1) + std::clamp((p - from + l) / n, 0.0, 1.0) * (g(j) - g(j - 1));
      if (j + 1 < pieces.size() && p >= to - l)
        gain = g(j) + std::min(0.5, std::max(0.0, (p - (to - l)) / n)) * (g(j + 1) - g(j));
      return gain;
    });
  }
  return gains;
}

std::expected<MixResult, std::string> mix(const vx_media::sidecar::Sidecar& runner,
                                          const fs::path& mix_dir,
                                          const vx_core::schema::speech::SpeechTrack& speech,
                                          const vx_core::schema::plan::EditPlan& plan,
                                          vx_render::audio::FinalAudio& voice,
                                          const MixOptions& options,
                                          const vx_media::sidecar::CancelToken* cancel) {
  MixResult result;
  auto& samples = voice.samples;
  const std::uint32_t channels = std::max<std::uint32_t>(voice.channels, 1);
  const std::uint32_t rate = voice.rate;
  const std::int64_t frames = frames_of(samples, channels);
  const bool balance = options.balance.value_or(false);
  const bool processing = options.balance && (balance || options.cleanup);
  std::vector<Span> spans;
  if (processing) spans = music::speech_spans(speech, plan);
  if (processing && options.cleanup) {
    result.detection = detect(mix_dir, speech, options.source);
    result.cleanup = cleanup_filter(*options.cleanup, *result.detection);
    if (result.cleanup)
      if (auto cleaned = filter(runner, mix_dir, samples, rate, channels, *result.cleanup, cancel);
          !cleaned)
        return std::unexpected(cleaned.error());
  }
  if (balance) result.pieces_db = level_pieces(samples, channels, rate, voice.keep_starts, spans);
  if (std::abs(options.main_gain - 1.0f) > 0.000001f)
    for (float& s : samples) s *= options.main_gain;
  clip_gain_keyed(samples, channels, rate, voice.keep_starts, options.clip_gains,
                  options.clip_keys);
  const double depth = processing ? std::clamp(options.duck_db, 0.0, 24.0) : 10.0;

  if (options.voiceover && !options.voiceover->takes.empty()) {
    const auto takes = voiceover::spans(*options.voiceover, rate);
    if (!takes.empty()) {
      duck(samples, channels, rate, takes, frames, depth);
      spans.insert(spans.end(), takes.begin(), takes.end());
      std::sort(spans.begin(), spans.end());
    }
  }
  if (!options.layer_sounds.empty())
    if (auto mixed = layers::mix_sounds(runner, voice, options.layer_sounds, plan.source_rate.get(),
                                        options.layer_fade_ms, cancel);
        !mixed)
      return std::unexpected(mixed.error());
  const bool effects = options.sounds && !options.sounds->placed.empty();
  if (effects) {
    const auto& [library, placed] = *options.sounds;
    if (balance) {
      // Effects sit half as far under the voice as the music does.
      std::vector<float> own(samples.size(), 0.0f);
      if (auto mixed = sounds::mix(runner, library, placed, own, rate, channels, cancel); !mixed)
        return std::unexpected(mixed.error());
      duck(own, channels, rate, spans, frames, depth / 2);
      add_into(samples, own);
    } else if (auto mixed = sounds::mix(runner, library, placed, samples, rate, channels, cancel);
               !mixed) {
      return std::unexpected(mixed.error());
    }
  }
  if (options.music) {
    std::vector<float> envelope = options.music->envelope;
    if (balance) {
      envelope = music::duck_envelope_depth(spans, frames, rate, depth);
      for (float& e : envelope) e += static_cast<float>(10.0 - depth);
    }
    auto rendered = music::render_all(runner, options.music->clips, frames, rate, channels,
                                      std::span<const float>(envelope), cancel);
    if (!rendered) return std::unexpected(rendered.error());
    add_into(samples, *rendered);
  }
  if (options.voiceover && !options.voiceover->takes.empty())
    if (auto mixed = voiceover::mix(runner, *options.voiceover, samples, rate, channels, cancel);
        !mixed)
      return std::unexpected(mixed.error());
  if (balance || options.normalise) {
    auto loudness = finish(runner, mix_dir, samples, channels, rate, cancel);
    if (!loudness) return std::unexpected(loudness.error());
    result.loudness = *loudness;
  } else if (options.music || effects) {
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    if (peak > kLimitPeak)
      if (auto limited = filter(runner, mix_dir, samples, rate, channels, kLimiter, cancel);
          !limited)
        return std::unexpected(limited.error());
  }
  return result;
}

}  // namespace vx_jobs::audio_mix
