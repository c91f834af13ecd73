#include "vx_jobs/cache.hpp"

#include <algorithm>

namespace vx_jobs::cache {
namespace fs = std::filesystem;

namespace {

fs::file_type type_of(const fs::path& p, std::error_code& ec) {
  return fs::symlink_status(p, ec).type();
}

// `prefix` is `path` or one of its ancestors, component by component.
bool leads_to(const fs::path& prefix, const fs::path& path) {
  auto [a, b] = std::mismatch(prefix.begin(), prefix.end(), path.begin(), path.end());
  return a == prefix.end();
}

// Removes below `folder` everything that is not a kept file and not on the
// way to one. Links are never followed: a link is removed like a file.
std::expected<void, std::error_code> remove_under(const fs::path& root, const fs::path& folder,
                                                  const std::vector<fs::path>& keep) {
  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    entries.push_back(it->path());
  }
  if (ec) return std::unexpected(ec);
  for (const auto& entry : entries) {
    const fs::path rel = entry.lexically_relative(root);
    auto type = type_of(entry, ec);
    if (ec) return std::unexpected(ec);
    if (type == fs::file_type::directory) {
      bool on_the_way = std::any_of(keep.begin(), keep.end(),
                                    [&](const fs::path& k) { return leads_to(rel, k); });
      if (on_the_way) {
        if (auto r = remove_under(root, entry, keep); !r) return r;
        continue;
      }
      fs::remove_all(entry, ec);
    } else if (std::find(keep.begin(), keep.end(), rel) == keep.end()) {
      fs::remove(entry, ec);
    }
    if (ec) return std::unexpected(ec);
  }
  return {};
}

}  // namespace

JobDir::JobDir(const fs::path& cache_root, std::string_view key)
    : dir_(cache_root / "jobs" / key) {}

JobDir JobDir::at(fs::path folder) {
  return JobDir(std::move(folder));
}

bool is_user_file(const fs::path& relative) {
  auto it = relative.begin();
  if (it == relative.end()) return false;
  const std::string stage = it->string();
  if (++it == relative.end()) return false;
  const std::string name = it->string();
  if (++it != relative.end()) return false;
  if (stage == "plan") return name == "pinned.json";
  if (stage == "clip") return name == "clip.json";
  if (stage == "clips") return name == "project.json";
  if (stage == "review") return !name.starts_with("hook_") && !name.ends_with(".tmp");
  return false;
}

std::vector<fs::path> user_files(const fs::path& job_folder) {
  std::vector<fs::path> out;
  for (auto stage : kUserStages) {
    std::error_code ec;
    for (fs::directory_iterator it(job_folder / stage, ec), end; !ec && it != end;
         it.increment(ec)) {
      fs::path rel = fs::path(stage) / it->path().filename();
      std::error_code e2;
      if (type_of(it->path(), e2) == fs::file_type::regular && is_user_file(rel)) {
        out.push_back(rel);
      }
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::expected<void, std::error_code> remove_rebuildable(const fs::path& job_folder) {
  const auto keep = user_files(job_folder);
  if (!keep.empty()) return remove_under(job_folder, job_folder, keep);
  std::error_code ec;
  fs::remove_all(job_folder, ec);
  if (ec) return std::unexpected(ec);
  return {};
}

}  // namespace vx_jobs::cache
