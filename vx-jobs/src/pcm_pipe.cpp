#include "vx_jobs/pcm_pipe.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <fstream>

namespace vx_jobs::pcm {

static_assert(std::endian::native == std::endian::little, "raw float audio is little-endian");

std::expected<std::vector<float>, std::string> read_floats(
    const vx_media::sidecar::Sidecar& runner, const std::vector<std::string>& args,
    const vx_media::sidecar::RunOptions& options) {
  std::string bytes;
  auto ran = runner.run_streaming(vx_media::sidecar::Tool::Ffmpeg, args, options,
                                  [&](std::string_view chunk) -> std::expected<void, std::string> {
                                    bytes.append(chunk);
                                    return {};
                                  });
  if (!ran) return std::unexpected(ran.error().message());
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

std::expected<std::vector<float>, std::string> decode_file(
    const vx_media::sidecar::Sidecar& runner, const std::filesystem::path& file, std::uint32_t rate,
    std::uint32_t channels, std::string_view stage, std::chrono::seconds timeout,
    const vx_media::sidecar::CancelToken* cancel) {
  vx_media::sidecar::RunOptions options;
  options.stage = stage;
  options.path = file;
  options.cancel = cancel;
  options.timeout = timeout;
  return read_floats(runner,
                     {"-nostdin", "-v", "error", "-i", file.string(), "-map", "0:a:0", "-ac",
                      std::to_string(std::max<std::uint32_t>(channels, 1)), "-ar",
                      std::to_string(std::max<std::uint32_t>(rate, 1)), "-f", "f32le", "-"},
                     options);
}

std::expected<void, std::string> write_floats(const std::filesystem::path& file,
                                              std::span<const float> samples) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out)
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size_bytes()));
  if (out) out.flush();
  if (!out) return std::unexpected(std::string(std::strerror(errno)));
  return {};
}

std::filesystem::path temporary(const std::filesystem::path& folder, std::string_view stem) {
  static std::atomic<std::uint64_t> counter{0};
  return folder / fmt::format("{}_{}_{}.f32", stem, ::getpid(), counter.fetch_add(1));
}

std::expected<std::filesystem::path, std::string> write_temporary(
    const std::filesystem::path& folder, std::string_view stem, std::span<const float> samples) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(fmt::format("the mix's folder: {}", ec.message()));
  std::filesystem::path file = temporary(folder, stem);
  if (auto wrote = write_floats(file, samples); !wrote) {
    std::filesystem::remove(file, ec);
    return std::unexpected(fmt::format("writing {}: {}", file.string(), wrote.error()));
  }
  return file;
}

}  // namespace vx_jobs::pcm
