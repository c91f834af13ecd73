#pragma once
// The process-wide registries of preview work kept between commands: for
// each job, the preview key wanted and how far its work has come, one map
// for the audio mix and one for the edited preview, each behind its own
// lock. Re-linking a moved source forgets a job's entries, so its previews
// are made again from the new file.

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>

namespace vx_app {

struct PreviewWork {
  std::string key;    // the preview wanted
  std::string state;  // its work, as the preview's maker tells it
  friend bool operator==(const PreviewWork&, const PreviewWork&) = default;
};

class JobRegistry {
 public:
  using Map = std::unordered_map<std::int64_t, PreviewWork>;
  // The map, locked for as long as the guard lives.
  struct Locked {
    std::unique_lock<std::mutex> guard;
    Map& map;
  };
  Locked lock() { return {std::unique_lock(mutex_), map_}; }
  void forget(std::span<const std::int64_t> ids) {
    std::lock_guard guard(mutex_);
    for (auto id : ids) map_.erase(id);
  }

 private:
  std::mutex mutex_;
  Map map_;
};

namespace audio_mix {
JobRegistry& registry();
void forget(std::span<const std::int64_t> ids);
}  // namespace audio_mix

namespace edited_preview {
JobRegistry& registry();
void forget(std::span<const std::int64_t> ids);
}  // namespace edited_preview

}  // namespace vx_app
