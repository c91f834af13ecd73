#pragma once
// The job cache on disk: each analysed video's job folder under the cache
// root's "jobs" folder, listed with what emptying it would free and when it
// was last used. There is no index of its own: every decision lists the
// folders afresh. Emptying a folder removes only what analysis can build
// again; the user's own files in it stay.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace vx_app::cache {

struct JobFolder {
  std::string key;  // the folder's name: the job's folder key
  std::filesystem::path path;
  // The "last_used" marker's modification time, else the folder's, else the
  // Unix epoch (which makes it the first candidate).
  std::filesystem::file_time_type last_used;
  std::uint64_t size = 0;  // bytes of the regular files below it that are not user files
  friend bool operator==(const JobFolder&, const JobFolder&) = default;
};

// Renews the folder's "last_used" marker; nothing when it is not a folder.
void touch(const std::filesystem::path& folder);

// The job folders, least recently used first, equal times in name order. A
// folder holding nothing rebuildable is left out: it has nothing to free.
// An unreadable "jobs" folder gives an empty list.
std::vector<JobFolder> folders(const std::filesystem::path& cache_root);

// The folders to empty, in list order, passing over kept ones, until the
// total is at most `cap`; nothing when it already is. Kept folders still
// count, so the cache may stay over its cap.
std::vector<JobFolder> over_cap(const std::vector<JobFolder>& folders, std::uint64_t cap,
                                const std::set<std::string, std::less<>>& keep);

// Empties one listed folder down to its user files. Refuses (false) a folder
// that does not lie directly in the cache root's "jobs" folder, whose name
// holds ".", "/" or "\", or that is a symbolic link; false when the removal
// failed.
bool delete_folder(const std::filesystem::path& cache_root, const JobFolder& folder);

}  // namespace vx_app::cache
