#include <algorithm>
#include <charconv>

#include "vx_core/timing.hpp"
#include "vx_pipeline/combine.hpp"
#include "vx_export/export_audio.hpp"
#include "vx_export/export_soundtrack.hpp"
#include "vx_jobs/text.hpp"
#include "vx_media/decode.hpp"

namespace vx_jobs::export_ {

namespace fs = std::filesystem;
using vx_render::audio::SampleFormat;

std::expected<DecodedAudio, std::string> decode_audio(
    const vx_media::sidecar::Sidecar& runner, const vx_core::schema::media::MediaInfo& media,
    const vx_media::sidecar::CancelToken* cancel) {
  if (media.audio.empty()) return std::unexpected("no audio stream");
  const auto& stream = media.audio.front();
  DecodedAudio out;
  out.channels = std::max<std::uint32_t>(stream.channels, 1);
  out.rate = stream.sample_rate.get();
  auto decoded = vx_media::decode::decode_pcm(
      runner, media.path, stream, cancel, [&](std::span<const float> chunk) {
        out.samples.insert(out.samples.end(), chunk.begin(), chunk.end());
      });
  if (!decoded) return std::unexpected(decoded.error().message());
  if (auto declared = vx_media::decode::declared_samples(stream)) {
    const auto keep =
        static_cast<std::uint64_t>(std::max<std::int64_t>(*declared, 0)) * out.channels;
    if (out.samples.size() > keep) out.samples.resize(keep);
  }
  return out;
}

std::optional<std::uint32_t> read_sample_depth(std::string_view answer) {
  std::string_view text = text::trim(answer);
  while (text.ends_with(',')) text.remove_suffix(1);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

SampleFormat source_sample_format(const vx_media::sidecar::Sidecar& runner,
                                  const vx_core::schema::media::MediaInfo& media) {
  if (media.audio.empty()) return SampleFormat::S24;
  const auto& stream = media.audio.front();
  vx_media::sidecar::RunOptions options;
  options.stage = "rendering";
  options.path = media.path;
  options.timeout = std::chrono::seconds(60);
  auto answer =
      runner.run(vx_media::sidecar::Tool::Ffprobe,
                 {"-v", "error", "-select_streams", std::to_string(stream.index), "-show_entries",
                  "stream=bits_per_raw_sample", "-of", "csv=p=0", media.path.string()},
                 options);
  std::optional<std::uint32_t> depth;
  if (answer) depth = read_sample_depth(text::to_valid_utf8(answer->stdout_bytes));
  return vx_render::audio::for_source(stream.codec, depth);
}

std::string_view pcm_codec(SampleFormat format) {
  switch (format) {
    case SampleFormat::S16:
      return "pcm_s16le";
    case SampleFormat::S24:
      return "pcm_s24le";
    case SampleFormat::S32:
      return "pcm_s32le";
    case SampleFormat::F32:
      return "pcm_f32le";
  }
  return "pcm_s24le";
}

std::expected<std::int64_t, std::string> export_audio(const AudioInput& input,
                                                      const fs::path& output, SampleFormat format,
                                                      const ExportProgress& progress,
                                                      std::span<const ExportKind> kinds) {
  auto span = vx_core::timing::span("export: the audio (decode, build, mix)");
  if (progress)
    for (ExportKind kind : kinds) progress(kind, 0.01);
  auto decoded = decode_audio(*input.runner, input.media, input.cancel);
  if (!decoded) return std::unexpected(decoded.error());
  const auto joins = combine::joins(input.media.path);
  vx_render::audio::SourceAudio source{decoded->samples, decoded->channels, decoded->rate};
  auto built = vx_render::audio::build_with_joins(source, input.plan, input.params, joins);
  if (!built) return std::unexpected(built.error().message());
  if (auto mixed = mix_soundtrack(input, *built, source); !mixed)
    return std::unexpected(mixed.error());
  if (auto written = vx_render::audio::write_wav(output, *built, format); !written)
    return std::unexpected(written.error().message());
  return static_cast<std::int64_t>(built->samples.size() /
                                   std::max<std::uint32_t>(built->channels, 1));
}

}  // namespace vx_jobs::export_
