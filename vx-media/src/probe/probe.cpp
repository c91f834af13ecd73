#include "vx_media/probe.hpp"
#include "probe/media_info.hpp"
#include "text.hpp"
#include "vx_core/timing.hpp"

namespace vx_media::probe {

std::expected<MediaInfo, MediaError> parse_ffprobe_json(std::string_view json,
                                                        const std::filesystem::path& path,
                                                        std::uint64_t size, std::string blake3) {
  auto raw = read_raw_probe(json);
  if (!raw)
    return std::unexpected(
        MediaError::Parse{"probing", path, "ffprobe JSON", std::move(raw.error())});
  return media_info_from(*raw, path, size, std::move(blake3));
}

std::expected<MediaInfo, MediaError> probe(const sidecar::Sidecar& tools,
                                           const std::filesystem::path& path,
                                           const sidecar::CancelToken* cancel) {
  std::expected<FileHash, MediaError> hash = std::unexpected(MediaError::Cancelled{"", ""});
  {
    auto span = vx_core::timing::span("probe: hash file");
    hash = hash_file(path);
  }
  if (!hash) return std::unexpected(std::move(hash.error()));

  auto span = vx_core::timing::span("probe: ffprobe");
  sidecar::RunOptions options;
  options.stage = "probing";
  options.path = path;
  options.cancel = cancel;
  options.timeout = std::chrono::seconds(60);
  auto out = tools.run(
      sidecar::Tool::Ffprobe,
      {"-v", "error", "-print_format", "json", "-show_format", "-show_streams", path.native()},
      std::move(options));
  if (!out) return std::unexpected(std::move(out.error()));
  if (auto bad = text::utf8_error(out->stdout_bytes))
    return std::unexpected(MediaError::Parse{"probing", path, "ffprobe output", std::move(*bad)});
  return parse_ffprobe_json(out->stdout_bytes, path, hash->size, std::move(hash->blake3));
}

}  // namespace vx_media::probe
