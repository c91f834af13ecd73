#include <sys/stat.h>

#include "vx_core/env.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_media::sidecar {
namespace {

bool regular_file(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// The tools ship beside the application's executable. The environment
// reader answers only for the log filter, so the folder variable is never set
// and the executable's folder is the one place searched.
std::expected<Sidecar, MediaError> Sidecar::locate() {
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> candidates;
  if (auto dir = vx_core::env::var_os("VANTREL_FFMPEG_DIR")) {
    std::filesystem::path d(*dir);
    candidates.emplace_back(d / "ffmpeg", d / "ffprobe");
    candidates.emplace_back(d / "ffmpeg-aarch64-apple-darwin", d / "ffprobe-aarch64-apple-darwin");
  }
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) {
    auto dir = exe.parent_path();
    candidates.emplace_back(dir / "ffmpeg", dir / "ffprobe");
  }
  for (const auto& [ffmpeg, ffprobe] : candidates)
    if (regular_file(ffmpeg) && regular_file(ffprobe)) return Sidecar(ffmpeg, ffprobe);
  std::vector<std::filesystem::path> searched;
  for (const auto& c : candidates) searched.push_back(c.first);
  return std::unexpected(MediaError::NotFound{"ffmpeg/ffprobe", std::move(searched)});
}

}  // namespace vx_media::sidecar
