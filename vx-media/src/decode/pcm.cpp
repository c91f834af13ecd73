#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "decode/outputs.hpp"
#include "vx_core/int128.hpp"
#include "vx_core/log.hpp"
#include "vx_media/decode.hpp"

namespace vx_media::decode {
namespace {

using vx_core::rational::Rational;
using vx_core::rational::Rounding;

static_assert(std::endian::native == std::endian::little,
              "decoded samples are little-endian floats read in place");

constexpr auto kDecodeTimeout = std::chrono::seconds(14400);
constexpr std::int64_t kSilentRate = 48000;

// seconds × rate, rounded to the nearest integer, ties to even.
std::optional<std::int64_t> ticks_at_rate(std::int64_t ticks, Rational tb, std::int64_t rate) {
  auto seconds = Rational::integer(ticks).checked_mul(tb);
  if (!seconds) return std::nullopt;
  auto n = seconds->mul_round(Rational::integer(rate), Rounding::NearestEven);
  if (!n) return std::nullopt;
  return *n;
}

// Turns the byte stream of f32le output into whole frames of floats; keeps
// less than one frame pending between chunks.
class FrameSplitter {
 public:
  explicit FrameSplitter(std::size_t frame_bytes) : frame_bytes_(frame_bytes) {}

  std::span<const float> push(std::string_view chunk) {
    std::size_t total = pending_.size() + chunk.size();
    std::size_t whole = total / frame_bytes_ * frame_bytes_;
    floats_.resize(whole / sizeof(float));
    auto* out = reinterpret_cast<char*>(floats_.data());
    std::size_t from_pending = std::min(pending_.size(), whole);
    std::memcpy(out, pending_.data(), from_pending);
    std::size_t from_chunk = whole - from_pending;
    if (from_chunk) std::memcpy(out + from_pending, chunk.data(), from_chunk);
    if (from_pending == pending_.size()) {
      pending_.assign(chunk.substr(from_chunk));
    } else {
      pending_.erase(0, from_pending);
      pending_.append(chunk);
    }
    frames_ += whole / frame_bytes_;
    return floats_;
  }
  std::size_t pending() const { return pending_.size(); }
  std::uint64_t frames() const { return frames_; }

 private:
  std::size_t frame_bytes_;
  std::string pending_;
  std::vector<float> floats_;
  std::uint64_t frames_ = 0;
};

}  // namespace

bool is_silent(const AudioInfo& audio) {
  return audio.index == kSilentIndex && audio.codec == kSilentCodec;
}

bool has_silent_track(const MediaInfo& media) {
  return !media.audio.empty() && is_silent(media.audio.front());
}

std::optional<std::int64_t> declared_samples(const AudioInfo& audio) {
  if (!audio.duration_ts) return std::nullopt;
  return ticks_at_rate(*audio.duration_ts, audio.time_base.get(), audio.sample_rate.get());
}

std::uint64_t codec_frame_samples(std::string_view codec) {
  if (codec.size() >= 4 && codec.starts_with("pcm_")) return 1;
  if (codec == "aac" || codec == "aac_latm" || codec == "vorbis") return 2048;
  if (codec == "mp1" || codec == "mp2" || codec == "mp3") return 1152;
  if (codec == "ac3" || codec == "eac3") return 1536;
  if (codec == "opus") return 960;
  if (codec == "flac") return 4608;
  return 4096;
}

std::optional<AudioInfo> silent_stand_in(const MediaInfo& media) {
  if (!media.audio.empty() || !media.video || !media.duration_pts) return std::nullopt;
  auto d = ticks_at_rate(*media.duration_pts, media.duration_time_base.get(), kSilentRate);
  if (!d || *d <= 0) return std::nullopt;
  auto s = ticks_at_rate(media.video->start_pts, media.video->time_base.get(), kSilentRate);
  if (!s) return std::nullopt;
  AudioInfo a;
  a.index = kSilentIndex;
  a.codec = std::string(kSilentCodec);
  a.sample_rate = *vx_core::time::SampleRate::make(kSilentRate);
  a.channels = 1;
  a.layout = "mono";
  a.start_pts = *s;
  a.time_base = *vx_core::time::TimeBase::from_parts(1, kSilentRate);
  a.duration_ts = *d;
  a.priming_samples = 0;
  return a;
}

namespace {

std::expected<std::uint64_t, MediaError> decode_pcm_with(
    const sidecar::Sidecar& tools, const std::filesystem::path& path, const AudioInfo& audio,
    const sidecar::CancelToken* cancel, const PcmSink& sink, const MoreOutputs& more,
    std::optional<bool> known_jumps) {
  const std::size_t channels = audio.channels == 0 ? 1 : audio.channels;
  if (is_silent(audio)) {
    auto declared = declared_samples(audio).value_or(0);
    auto due = static_cast<std::uint64_t>(std::max<std::int64_t>(declared, 0));
    const std::size_t rate = std::max<std::uint32_t>(audio.sample_rate.get(), 1);
    const std::vector<float> second(rate * channels, 0.0f);
    std::uint64_t sent = 0;
    while (sent < due) {
      if (cancel && cancel->is_cancelled())
        return std::unexpected(MediaError::Cancelled{"extracting", path});
      auto n = std::min<std::uint64_t>(rate, due - sent);
      sink(std::span<const float>(second.data(), n * channels));
      sent += n;
    }
    return due;
  }

  std::expected<bool, MediaError> jumps = known_jumps
                                              ? std::expected<bool, MediaError>(*known_jumps)
                                              : audio_has_jumps(tools, path, audio, cancel);
  if (!jumps) return std::unexpected(std::move(jumps.error()));
  std::vector<std::string> args{"-v",          "error", "-i",
                                path.native(), "-map",  fmt::format("0:{}", audio.index)};
  if (*jumps) args.insert(args.end(), {"-af", "aresample=async=1:min_hard_comp=0"});
  args.insert(args.end(), {"-c:a", "pcm_f32le", "-f", "f32le", "pipe:1"});
  // Further outputs are fed by the same decode: ffmpeg decodes an input
  // stream once for every output that maps it.
  if (more) {
    auto extra = more(*jumps);
    args.insert(args.end(), extra.begin(), extra.end());
  }

  sidecar::RunOptions options;
  options.stage = "extracting";
  options.path = path;
  options.cancel = cancel;
  options.timeout = kDecodeTimeout;
  FrameSplitter frames(sizeof(float) * channels);
  auto ran = tools.run_streaming(sidecar::Tool::Ffmpeg, args, std::move(options),
                                 [&](std::string_view chunk) -> std::expected<void, std::string> {
                                   sink(frames.push(chunk));
                                   return {};
                                 });
  if (!ran) return std::unexpected(std::move(ran.error()));
  if (frames.pending())
    return std::unexpected(
        MediaError::Parse{"extracting", path, "decoded PCM",
                          fmt::format("{} trailing bytes are not a whole {}-channel frame",
                                      frames.pending(), channels)});
  return frames.frames();
}

}  // namespace

std::expected<std::uint64_t, MediaError> decode_pcm(const sidecar::Sidecar& tools,
                                                    const std::filesystem::path& path,
                                                    const AudioInfo& audio,
                                                    const sidecar::CancelToken* cancel,
                                                    const PcmSink& sink) {
  return decode_pcm_with(tools, path, audio, cancel, sink, nullptr, std::nullopt);
}

std::expected<MonoAudio, MediaError> decode_mono_progress(
    const sidecar::Sidecar& tools, const MediaInfo& media, const AudioInfo& audio,
    const sidecar::CancelToken* cancel, const std::function<void(float)>& progress) {
  return decode_mono_with(tools, media, audio, cancel, progress, nullptr, std::nullopt);
}

std::expected<MonoAudio, MediaError> decode_mono_with(
    const sidecar::Sidecar& tools, const MediaInfo& media, const AudioInfo& audio,
    const sidecar::CancelToken* cancel, const std::function<void(float)>& progress,
    const MoreOutputs& more, std::optional<bool> jumps) {
  const std::size_t channels = audio.channels == 0 ? 1 : audio.channels;
  const float k = 1.0f / static_cast<float>(channels);
  const auto declared = declared_samples(audio);
  const bool report = declared && *declared > 0 && progress;

  MonoAudio out;
  out.declared_samples = declared;
  // The declared length is known before decoding starts: room for it (and one
  // codec frame more) is taken once, up to a bound that a file cannot push
  // past by declaring an absurd duration; beyond it the track grows.
  if (declared && *declared > 0) {
    constexpr std::uint64_t kUpFront = std::uint64_t{1} << 28;  // 1 GiB of floats
    auto want = static_cast<std::uint64_t>(*declared) + codec_frame_samples(audio.codec);
    out.samples.reserve(static_cast<std::size_t>(std::min(want, kUpFront)));
  }
  out.sample_rate = audio.sample_rate.get();
  out.channels = audio.channels;
  auto decoded = decode_pcm_with(
      tools, media.path, audio, cancel,
      [&](std::span<const float> slice) {
        const std::size_t frames = slice.size() / channels;
        // Room for the whole slice at once, growing geometrically so a long
        // recording is not copied over and over.
        const std::size_t at = out.samples.size();
        if (out.samples.capacity() < at + frames)
          out.samples.reserve(std::max(at + frames, 2 * out.samples.capacity()));
        out.samples.resize(at + frames);
        float* to = out.samples.data() + at;
        for (std::size_t f = 0; f < frames; ++f) {
          float sum = -0.0f;
          for (std::size_t c = 0; c < channels; ++c) sum += slice[f * channels + c];
          to[f] = sum * k;
        }
        if (report)
          progress(std::min(
              1.0f, static_cast<float>(out.samples.size()) / static_cast<float>(*declared)));
      },
      more, jumps);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  out.decoded_samples = *decoded;

  if (!declared) {
    vx_core::log::emit(vx_core::log::Level::Warn, "vx_media::decode",
                       "container declares no audio duration; sample-count check skipped",
                       {{"path", error::display(media.path)}});
    return out;
  }
  const auto tolerance = codec_frame_samples(audio.codec);
  const vx_core::i128 diff = static_cast<vx_core::i128>(out.decoded_samples) - *declared;
  if ((diff < 0 ? -diff : diff) > static_cast<vx_core::i128>(tolerance))
    return std::unexpected(MediaError::SampleCount{
        "extracting", media.path, static_cast<std::int64_t>(out.decoded_samples), *declared,
        static_cast<std::int64_t>(tolerance)});
  // A negative declared count can only be within tolerance of a handful of
  // samples; those are kept rather than cut to a negative length.
  if (*declared >= 0 && static_cast<std::uint64_t>(*declared) < out.samples.size())
    out.samples.resize(static_cast<std::size_t>(*declared));
  return out;
}

}  // namespace vx_media::decode
