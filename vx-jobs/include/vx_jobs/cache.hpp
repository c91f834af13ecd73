#pragma once
// The job work folder: every file the pipeline computes for one video lives
// under <cache root>/jobs/<key> and can be built again from the video. The
// user's own files (edits, layers, pinned plan, clip projects) are told
// apart from those by their place, so that emptying the cache never loses
// them.

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace vx_jobs::cache {

// A job folder and the named paths inside it. Naming touches no disk.
class JobDir {
 public:
  // cache root / "jobs" / key
  JobDir(const std::filesystem::path& cache_root, std::string_view key);
  // A job folder given by its own path.
  static JobDir at(std::filesystem::path folder);

  const std::filesystem::path& path() const { return dir_; }
  std::filesystem::path stage(std::string_view name) const { return dir_ / name; }
  std::filesystem::path media_json() const { return dir_ / "probe" / "media.json"; }
  std::filesystem::path mono() const { return dir_ / "extract" / "mono.vxf"; }
  std::filesystem::path speech_track() const { return dir_ / "acoustic" / "speech_track.json"; }
  std::filesystem::path acoustic(std::string_view file) const { return dir_ / "acoustic" / file; }

  friend bool operator==(const JobDir&, const JobDir&) = default;

 private:
  explicit JobDir(std::filesystem::path folder) : dir_(std::move(folder)) {}
  std::filesystem::path dir_;
};

// The user stages, in order.
inline constexpr std::string_view kUserStages[] = {"review", "plan", "clips", "clip"};

// A path relative to a job folder: a user stage and a file name.
bool is_user_file(const std::filesystem::path& relative);
// The user files present in a job folder (regular files only), sorted.
std::vector<std::filesystem::path> user_files(const std::filesystem::path& job_folder);

// Empties a job folder down to its user files (the whole folder when it has
// none); stops at the first file-system error.
std::expected<void, std::error_code> remove_rebuildable(const std::filesystem::path& job_folder);

}  // namespace vx_jobs::cache
