#include "vx_render/resample.hpp"

#include <array>
#include <fstream>

namespace vx_render::video {
namespace {

// The WAV header's channel field (bytes 22 and 23); 1 when the file cannot be
// read or is shorter than the header.
std::uint32_t wav_channels(const std::filesystem::path& wav) {
  std::ifstream in(wav, std::ios::binary);
  std::array<unsigned char, 24> head{};
  if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return 1;
  return head[22] | (head[23] << 8);
}

std::uint32_t wav_le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// Where the "data" chunk's header starts, walking the chunk headers only.
std::optional<std::uint64_t> wav_data_chunk_at(const std::filesystem::path& wav,
                                               std::uint64_t size) {
  std::ifstream in(wav, std::ios::binary);
  if (!in) return std::nullopt;
  std::uint64_t at = 12;
  while (size >= 8 && at <= size - 8) {
    std::array<unsigned char, 8> head{};
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return std::nullopt;
    if (std::equal(head.begin(), head.begin() + 4, "data")) return at;
    const std::uint64_t chunk = wav_le32(head.data() + 4);
    at += 8 + chunk + (chunk & 1);
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::pair<std::filesystem::path, std::int64_t>, RenderError> resample_48k(
    const vx_media::sidecar::Sidecar& tools, const std::filesystem::path& audio,
    const std::filesystem::path& work_dir, std::uint32_t rate, std::int64_t samples,
    const std::filesystem::path& media) {
  if (rate == 48000) return std::pair{audio, samples};
  const std::uint32_t channels = wav_channels(audio);
  if (channels == 0)
    return std::unexpected(RenderError::File{audio, "the audio's WAV header gives no channels"});

  const auto out = work_dir / "final_audio_48k.wav";
  std::error_code ec;
  std::filesystem::remove(out, ec);
  vx_media::sidecar::RunOptions options;
  options.stage = "rendering";
  options.path = media;
  options.timeout = std::chrono::seconds(3600);
  auto run = tools.run_streaming(
      vx_media::sidecar::Tool::Ffmpeg,
      {"-v", "error", "-xerror", "-i", audio.native(), "-af",
       "aresample=48000:resampler=soxr:precision=28", "-c:a", "pcm_s24le", out.native()},
      std::move(options), [](std::string_view) -> std::expected<void, std::string> { return {}; });
  if (!run) return std::unexpected(RenderError(std::move(run.error())));

  const auto size = std::filesystem::file_size(out, ec);
  if (ec) return std::unexpected(RenderError::Io{"reading resampled audio", ec, out});
  const auto data = wav_data_chunk_at(out, size);
  if (!data) return std::unexpected(RenderError::Message{"resampled audio has no data chunk"});
  const std::uint64_t frame_bytes = std::uint64_t{channels} * 3;
  return std::pair{out, static_cast<std::int64_t>((size - *data - 8) / frame_bytes)};
}

}  // namespace vx_render::video
