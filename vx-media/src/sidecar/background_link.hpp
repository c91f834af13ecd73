#pragma once
// The runner's one meeting point with the process-wide background-work
// registry (lower priority, pausing for playback, fewer ffmpeg threads).
// Every call the runner makes into that registry goes through here.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vx_media::sidecar::background_link {

// Held for the length of a run; releasing it unregisters the child.
struct Guard {
  virtual ~Guard() = default;
};

std::unique_ptr<Guard> adopt(pid_t child);
// Total time background children have been kept stopped; never decreases.
std::chrono::nanoseconds stopped_total();
std::vector<std::string> limit_ffmpeg_threads(std::vector<std::string> args);

}  // namespace vx_media::sidecar::background_link
