#include "vx_app/cache.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "vx_core/files.hpp"
#include "vx_jobs/cache.hpp"

namespace vx_app::cache {
namespace {

namespace fs = std::filesystem;

// The entry's own modification time; none for a link, whose target may lie
// anywhere.
std::optional<fs::file_time_type> cache_entry_time(const fs::path& p) {
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return std::nullopt;
  const auto since_epoch =
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
  return std::chrono::file_clock::from_sys(std::chrono::sys_time<std::chrono::nanoseconds>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch)));
}

bool is_real_cache_folder(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() == fs::file_type::directory;
}

// The bytes of the rebuildable regular files below `folder`; none when not
// one of them could be measured. Symbolic links are never followed, so a
// link cannot make a folder outside the cache count here.
std::optional<std::uint64_t> rebuildable_size(const fs::path& folder) {
  std::uint64_t total = 0;
  bool measured = false;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code e2;
    if (it->symlink_status(e2).type() != fs::file_type::regular) continue;
    if (vx_jobs::cache::is_user_file(it->path().lexically_relative(folder))) continue;
    auto size = fs::file_size(it->path(), e2);
    if (e2) continue;
    total += size;
    measured = true;
  }
  if (!measured) return std::nullopt;
  return total;
}

}  // namespace

void touch(const fs::path& folder) {
  if (!is_real_cache_folder(folder)) return;
  // A fresh file renamed over the marker: a link planted in its place is
  // replaced, never written through.
  (void)vx_core::files::write_atomic(folder / "last_used", "");
}

std::vector<JobFolder> folders(const fs::path& cache_root) {
  std::vector<JobFolder> out;
  std::error_code ec;
  for (fs::directory_iterator it(cache_root / "jobs", ec), end; !ec && it != end;
       it.increment(ec)) {
    const fs::path& path = it->path();
    if (!is_real_cache_folder(path)) continue;
    auto size = rebuildable_size(path);
    if (!size) continue;
    // Neither time readable: the Unix epoch, the first candidate.
    fs::file_time_type last_used = std::chrono::file_clock::from_sys(std::chrono::sys_seconds{});
    if (auto t = cache_entry_time(path / "last_used")) {
      last_used = *t;
    } else if (auto f = cache_entry_time(path)) {
      last_used = *f;
    }
    out.push_back({path.filename().string(), path, last_used, *size});
  }
  std::sort(out.begin(), out.end(), [](const JobFolder& a, const JobFolder& b) {
    if (a.last_used != b.last_used) return a.last_used < b.last_used;
    return a.key < b.key;
  });
  return out;
}

std::vector<JobFolder> over_cap(const std::vector<JobFolder>& folders, std::uint64_t cap,
                                const std::set<std::string, std::less<>>& keep) {
  std::uint64_t total = 0;
  for (const auto& f : folders) total += f.size;
  std::vector<JobFolder> chosen;
  for (const auto& f : folders) {
    if (total <= cap) break;
    if (keep.contains(f.key)) continue;
    chosen.push_back(f);
    total -= f.size;
  }
  return chosen;
}

bool delete_folder(const fs::path& cache_root, const JobFolder& folder) {
  if (folder.key.empty() || folder.key.find_first_of("./\\") != std::string::npos) return false;
  const fs::path& path = folder.path;
  if (path.filename() != folder.key || path.parent_path() != cache_root / "jobs") return false;
  // A link named like a job folder could lead the removal into the user's
  // own folders: only a real folder is emptied.
  if (!is_real_cache_folder(path)) return false;
  return vx_jobs::cache::remove_rebuildable(path).has_value();
}

}  // namespace vx_app::cache
