#include "background_link.hpp"

// WIRE-UP: vx_core::background (adopt, stopped_total, limit_ffmpeg_threads)
// has not landed yet. Until it does, every run counts as foreground work:
// no registry entry, no pause time and the caller's thread options as given.

namespace vx_media::sidecar::background_link {

std::unique_ptr<Guard> adopt(pid_t) {
  return nullptr;
}

std::chrono::nanoseconds stopped_total() {
  return std::chrono::nanoseconds{0};
}

std::vector<std::string> limit_ffmpeg_threads(std::vector<std::string> args) {
  return args;
}

}  // namespace vx_media::sidecar::background_link
