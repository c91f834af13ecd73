#include "vx_jobs/cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

#include "vx_core/env.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json.hpp"

namespace vx_jobs::cache {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAppFolder = "com.vantrel.app";

std::shared_mutex root_lock;
std::optional<fs::path> root_value;

std::string text(const fs::path& p) {
  return p.string();
}

// Both ask about the entry itself: a link is neither, whatever it leads to.
bool is_regular(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}
bool is_real_folder(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() == fs::file_type::directory;
}

std::vector<std::string> sorted_names(const fs::path& dir, std::error_code& ec) {
  std::vector<std::string> names;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Opens a file and flushes it to stable storage.
std::error_code sync_file(const fs::path& p, int flags) {
  int fd = ::open(p.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return {errno, std::generic_category()};
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  return rc == 0 ? std::error_code{} : std::error_code{err, std::generic_category()};
}

// One job's user files into `part`; the first failure's message. The
// sources are read without following links and the copies written through
// the atomic writer, so nothing outside the two folders is read or changed.
std::optional<std::string> copy_job(const fs::path& job, const fs::path& part,
                                    const std::vector<fs::path>& files) {
  for (const auto& rel : files) {
    const fs::path from = job / rel, to = part / rel;
    if (auto made = vx_core::files::create_folders(to.parent_path()); !made)
      return made.error().detail;
    auto bytes = vx_core::files::read_all(from, vx_core::files::Links::refuse);
    if (!bytes) return text(rel) + ": " + bytes.error().detail;
    if (auto written = vx_core::files::write_atomic(to, *bytes); !written)
      return text(rel) + ": " + written.error().detail;
    std::error_code ec;
    if (fs::symlink_status(to, ec).type() != fs::file_type::regular ||
        fs::file_size(to, ec) != bytes->size() || ec)
      return text(rel) + ": the copy's size differs";
    if (rel.extension() == ".json") {
      if (auto parsed = vx_core::json::parse(*bytes); !parsed)
        return text(rel) + ": " + parsed.error().text();
    }
  }
  return std::nullopt;
}

}  // namespace

JobDir::JobDir(const fs::path& cache_root, std::string_view key)
    : dir_(cache_root / "jobs" / key) {}
JobDir JobDir::at(fs::path folder) {
  return JobDir(std::move(folder));
}

fs::path JobDir::media_stage(std::string_view media_key, std::string_view stage) const {
  if (!media_key.empty() && dir_.has_parent_path() && !dir_.parent_path().empty())
    return dir_.parent_path() / media_key / stage;
  return dir_ / stage;
}

fs::path JobDir::user_stage(std::string_view stage) const {
  const auto root = user_root();
  const fs::path key = dir_.filename();
  fs::path base = dir_;
  if (root && !key.empty()) {
    const fs::path copy = *root / key;
    std::error_code ec;
    if (fs::is_directory(copy, ec))
      base = copy;
    else if (user_files(dir_).empty())
      base = copy;
  }
  return base / stage;
}

std::optional<fs::path> platform_cache_folder() {
  // The platform's own folder convention, not a setting of this program, so
  // it is read directly rather than through the environment gate.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg);
  if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute())
    return fs::path(home) / ".cache";
  return std::nullopt;
}

std::expected<fs::path, std::string> default_cache_root() {
  if (auto dir = vx_core::env::var_os("VANTREL_CACHE_DIR")) return fs::path(*dir);
  if (auto base = platform_cache_folder()) {
    fs::path root = *base / kAppFolder;
    if (auto made = vx_core::files::create_folders(root); !made)
      return std::unexpected("the cache folder " + text(root) +
                             " couldn't be made: " + made.error().detail);
    return root;
  }
  // A shared temporary folder is writable by everyone: a fixed name there
  // could be made in advance by another user, who could then read the audio
  // or plant results. A fresh private folder is used instead.
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  std::string pattern = (tmp / "vantrel-cache-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    return std::unexpected("no private cache folder could be made in " + text(tmp) + ": " +
                           std::error_code(errno, std::generic_category()).message());
  return fs::path(pattern);
}

void set_user_root(std::optional<fs::path> root) {
  std::unique_lock lock(root_lock);
  root_value = std::move(root);
}

std::optional<fs::path> user_root() {
  std::shared_lock lock(root_lock);
  return root_value;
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
  // A linked job or stage folder would lead to files that are not the job's.
  if (!is_real_folder(job_folder)) return out;
  for (auto stage : kUserStages) {
    if (!is_real_folder(job_folder / stage)) continue;
    std::error_code ec;
    for (fs::directory_iterator it(job_folder / stage, ec), end; !ec && it != end;
         it.increment(ec)) {
      fs::path rel = fs::path(stage) / it->path().filename();
      if (is_regular(it->path()) && is_user_file(rel)) out.push_back(rel);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

MigrationReport migrate_user_files(const fs::path& cache_root, const fs::path& user_root) {
  MigrationReport report;
  std::error_code ec;
  const fs::path jobs = cache_root / "jobs";
  for (const auto& name : sorted_names(jobs, ec)) {
    const fs::path job = jobs / name;
    std::error_code exists_ec;
    if (fs::exists(fs::symlink_status(user_root / name, exists_ec))) continue;
    const auto files = user_files(job);
    if (files.empty()) continue;
    const fs::path part = user_root / (name + ".part");
    std::error_code ignored;
    fs::remove_all(part, ignored);
    auto failure = copy_job(job, part, files);
    if (!failure) {
      std::error_code rename_ec;
      fs::rename(part, user_root / name, rename_ec);
      if (rename_ec) failure = rename_ec.message();
    }
    if (failure) {
      fs::remove_all(part, ignored);
      report.failed.emplace_back(name, *failure);
      continue;
    }
    (void)sync_file(user_root, O_RDONLY | O_DIRECTORY);
    ++report.jobs;
    report.files += files.size();
  }
  return report;
}

std::vector<std::string> set_aside_wrong_copies(const fs::path& cache_root,
                                                const fs::path& other_cache_root,
                                                const fs::path& user_root, std::string_view label) {
  std::vector<std::string> out;
  if (cache_root == other_cache_root) return out;
  std::error_code ec;
  for (const auto& name : sorted_names(user_root, ec)) {
    if (name.find('.') != std::string::npos) continue;
    const fs::path copy = user_root / name;
    const auto theirs = user_files(other_cache_root / "jobs" / name);
    if (theirs.empty() || user_files(cache_root / "jobs" / name).empty()) continue;
    bool same = true;
    for (const auto& rel : theirs) {
      std::error_code a, b;
      auto mine = fs::file_size(copy / rel, a);
      auto other = fs::file_size(other_cache_root / "jobs" / name / rel, b);
      if (a || b || mine != other) {
        same = false;
        break;
      }
    }
    if (!same) continue;
    const fs::path target = user_root / (name + ".set-aside-" + std::string(label));
    std::error_code e;
    if (fs::exists(fs::symlink_status(target, e))) continue;
    fs::rename(copy, target, e);
    if (!e) out.push_back(name);
  }
  return out;
}

std::expected<void, std::error_code> remove_rebuildable(const fs::path& job_folder) {
  const auto keep = user_files(job_folder);
  std::error_code ec;
  if (keep.empty()) {
    fs::remove_all(job_folder, ec);
    if (ec) return std::unexpected(ec);
    return {};
  }
  auto leads_to_kept = [&](const fs::path& rel) {
    return std::any_of(keep.begin(), keep.end(),
                       [&](const fs::path& k) { return vx_core::files::below(k, rel); });
  };
  // Folders whose entries are checked, depth first.
  std::vector<fs::path> pending{job_folder};
  while (!pending.empty()) {
    const fs::path dir = pending.back();
    pending.pop_back();
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      entries.push_back(it->path());
    if (ec) return std::unexpected(ec);
    for (const auto& entry : entries) {
      const fs::path rel = entry.lexically_relative(job_folder);
      auto type = fs::symlink_status(entry, ec).type();
      if (ec) return std::unexpected(ec);
      if (type == fs::file_type::directory) {
        if (leads_to_kept(rel)) {
          pending.push_back(entry);
          continue;
        }
        fs::remove_all(entry, ec);
      } else if (std::find(keep.begin(), keep.end(), rel) == keep.end()) {
        fs::remove(entry, ec);
      }
      if (ec) return std::unexpected(ec);
    }
  }
  return {};
}

}  // namespace vx_jobs::cache
