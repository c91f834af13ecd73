#pragma once
// The job work folder: every file the pipeline computes for one video lives
// under <cache root>/jobs/<key>, the key being the BLAKE3 of the video's
// bytes, and can be rebuilt from the video. The user's own files (edits,
// layers, pinned plan, clip projects) live apart under a user root in the
// data folder, so clearing the cache never loses them; they move there once
// per video, from the job folder, at start-up.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace vx_jobs::cache {

// A job folder and the named paths inside it. Naming touches no disk; each
// stage creates the folders it writes.
class JobDir {
 public:
  // cache root / "jobs" / key
  JobDir(const std::filesystem::path& cache_root, std::string_view key);
  // A job folder given by its own path.
  static JobDir at(std::filesystem::path folder);

  const std::filesystem::path& path() const { return dir_; }
  std::filesystem::path stage(std::string_view name) const { return dir_ / name; }
  std::filesystem::path media_json() const { return dir_ / "probe" / "media.json"; }
  std::filesystem::path frame_index() const { return dir_ / "probe" / "frames.vxfi"; }
  std::filesystem::path extract_json() const { return dir_ / "extract" / "extract.json"; }
  std::filesystem::path analysis_flac() const { return dir_ / "extract" / "analysis_16k.flac"; }
  std::filesystem::path mono() const { return dir_ / "extract" / "mono.vxf"; }
  std::filesystem::path speech_track() const { return dir_ / "acoustic" / "speech_track.json"; }
  std::filesystem::path acoustic(std::string_view file) const { return dir_ / "acoustic" / file; }
  // The stage folder of the sibling job folder named by the media key (a
  // short clip shares its long video's previews); this folder's own stage
  // when the key is empty.
  std::filesystem::path media_stage(std::string_view media_key, std::string_view stage) const;
  // Where a user stage's files are read and written: the user root's copy
  // once it exists; the job folder while its user files still wait to be
  // copied out; the user root's copy from the start for a video without any.
  std::filesystem::path user_stage(std::string_view stage) const;

  friend bool operator==(const JobDir&, const JobDir&) = default;

 private:
  explicit JobDir(std::filesystem::path folder) : dir_(std::move(folder)) {}
  std::filesystem::path dir_;
};

// The user stages, in order.
inline constexpr std::string_view kUserStages[] = {"review", "plan", "clips", "clip"};

// The per-user cache folder: $XDG_CACHE_HOME, else ~/.cache (absolute paths
// only); none when neither gives one.
std::optional<std::filesystem::path> platform_cache_folder();

// <per-user cache folder>/com.vantrel.app, made private (0700) when it does
// not exist yet. Without a per-user cache folder, a private folder with a
// unique name made for this process in the temporary folder, never a
// predictable shared one. The error says why no folder could be had.
std::expected<std::filesystem::path, std::string> default_cache_root();

// The process-wide user root ("projects" in the data folder); unset at start.
void set_user_root(std::optional<std::filesystem::path> root);
std::optional<std::filesystem::path> user_root();

// A path relative to a job folder: a user stage and a file name.
bool is_user_file(const std::filesystem::path& relative);
// The user files present in a job folder (regular files only), sorted.
std::vector<std::filesystem::path> user_files(const std::filesystem::path& job_folder);

struct MigrationReport {
  std::vector<std::pair<std::string, std::string>> failed;  // (key, message)
  std::uint64_t jobs = 0;
  std::uint64_t files = 0;
};

// Copies every job's user files to user root / key, each job whole or not
// at all (through "<key>.part"); the cache is never changed.
MigrationReport migrate_user_files(const std::filesystem::path& cache_root,
                                   const std::filesystem::path& user_root);

// Renames user-root copies made from another installation's cache to
// "<key>.set-aside-<label>" when this cache holds user files of the same
// video; returns the keys set aside. Swallows every file-system error.
std::vector<std::string> set_aside_wrong_copies(const std::filesystem::path& cache_root,
                                                const std::filesystem::path& other_cache_root,
                                                const std::filesystem::path& user_root,
                                                std::string_view label);

// Empties a job folder down to its user files (the whole folder when it has
// none); stops at the first file-system error.
std::expected<void, std::error_code> remove_rebuildable(const std::filesystem::path& job_folder);

}  // namespace vx_jobs::cache
