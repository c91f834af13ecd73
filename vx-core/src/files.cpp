#include "vx_core/files.hpp"
#include "vx_core/files_through.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "vx_core/log.hpp"

namespace vx_core::files {
namespace {

namespace fs = std::filesystem;

FileError os_error(std::string step, const fs::path& path, int err) {
  return FileError{std::move(step), path, std::strerror(err), err};
}

std::atomic<std::uint64_t> part_counter{0};

mode_t created_file_mode(Reach reach) {
  return reach == Reach::owner ? 0600 : 0644;
}
mode_t created_folder_mode(Reach reach) {
  return reach == Reach::owner ? 0700 : 0755;
}

bool part_counter_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string FileError::text() const {
  return step + " " + path.string() + ": " + detail;
}

std::expected<void, FileError> create_folders(const fs::path& folder, Reach reach) {
  auto failed = [&](int err) {
    return std::unexpected(os_error("creating the folder", folder, err));
  };
  // The missing folders, deepest first; ancestors that exist (also through
  // a link, as the user may have placed them) are left as they are.
  std::vector<fs::path> missing;
  for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
    if (!p.has_filename()) {
      if (p == p.parent_path()) break;
      continue;
    }
    struct stat st;
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return failed(ENOTDIR);
      break;
    }
    if (errno != ENOENT) return failed(errno);
    missing.push_back(p);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), created_folder_mode(reach)) != 0) {
      struct stat st;
      // Made meanwhile by someone else: theirs, and its mode with it.
      if (errno == EEXIST && ::stat(it->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      return failed(errno);
    }
    int fd = ::open(it->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failed(errno);
    int rc = ::fchmod(fd, created_folder_mode(reach));
    int err = errno;
    ::close(fd);
    if (rc != 0) return failed(err);
  }
  return {};
}

std::expected<void, FileError> write_atomic(const fs::path& target, std::string_view bytes,
                                            Reach reach) {
  return write_atomic_parts(target, std::span(&bytes, 1), reach);
}

namespace {

// Writes the parts into `part` beside the target and renames it over the
// target. A part name of our own making must be new (O_EXCL); a fixed one
// left by a write cut off is written over.
std::expected<void, FileError> write_through(const fs::path& target, const fs::path& part,
                                             bool fixed_name,
                                             std::span<const std::string_view> parts, Reach reach) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // Every step names the file inside this one open folder, so the .part file
  // is made, renamed and synced in the same place.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return std::unexpected(os_error("creating .part file", part, errno));
  const std::string part_name = part.filename().string(), name = target.filename().string();
  auto fail = [&](std::string step, const fs::path& path, int err) {
    ::close(dir);
    return std::unexpected(os_error(std::move(step), path, err));
  };
  const mode_t mode = created_file_mode(reach);
  int fd =
      ::openat(dir, part_name.c_str(),
               O_WRONLY | O_CREAT | (fixed_name ? O_TRUNC : O_EXCL) | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return fail("creating .part file", part, errno);
  auto abandon = [&](std::string step, int err) {
    ::close(fd);
    ::unlinkat(dir, part_name.c_str(), 0);
    return fail(std::move(step), part, err);
  };
  if (::fchmod(fd, mode) != 0) return abandon("creating .part file", errno);
  for (std::string_view bytes : parts) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      ssize_t n = ::write(fd, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        return abandon("writing .part file", errno);
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  if (::fsync(fd) != 0) return abandon("syncing .part file", errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlinkat(dir, part_name.c_str(), 0);
    return fail("writing .part file", part, err);
  }
  if (::renameat(dir, part_name.c_str(), dir, name.c_str()) != 0) {
    int err = errno;
    ::unlinkat(dir, part_name.c_str(), 0);
    return fail("renaming .part into place", target, err);
  }
  if (::fsync(dir) != 0) return fail("syncing the folder", folder, errno);
  ::close(dir);
  return {};
}

}  // namespace

std::expected<void, FileError> write_atomic_parts(const fs::path& target,
                                                  std::span<const std::string_view> parts,
                                                  Reach reach) {
  return write_through(target, temporary_beside(target), false, parts, reach);
}

fs::path temporary_beside(const fs::path& target) {
  fs::path part = target;
  part +=
      "." + std::to_string(::getpid()) + "-" + std::to_string(part_counter.fetch_add(1)) + ".part";
  return part;
}

std::expected<void, FileError> write_atomic_through(const fs::path& target,
                                                    std::string_view temporary_name,
                                                    std::string_view bytes, Reach reach) {
  return write_through(target, target.parent_path() / temporary_name, true, std::span(&bytes, 1),
                       reach);
}

std::expected<std::string, FileError> read_all(const fs::path& file, Links links) {
  int flags = O_RDONLY | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0);
  int fd = ::open(file.c_str(), flags);
  if (fd < 0) return std::unexpected(os_error("opening", file, errno));
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::unexpected(os_error("reading", file, EISDIR));
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return std::unexpected(os_error("reading", file, err));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

bool within(const fs::path& path, const fs::path& folder) {
  const fs::path p = path.lexically_normal(), f = folder.lexically_normal();
  auto at = p.begin();
  for (const fs::path& part : f) {
    if (part.empty()) continue;  // a trailing separator
    if (at == p.end() || *at != part) return false;
    ++at;
  }
  return true;
}

bool below(const fs::path& path, const fs::path& folder) {
  return within(path, folder) && !within(folder, path);
}

namespace {

// The writer's process id and the target's name of "{file}.{pid}-{counter}.part".
std::optional<std::pair<std::string_view, std::string_view>> atomic_temporary(
    std::string_view name) {
  if (!name.ends_with(".part")) return std::nullopt;
  name.remove_suffix(5);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view tail = name.substr(dot + 1);
  const auto dash = tail.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  if (!part_counter_digits(tail.substr(0, dash)) || !part_counter_digits(tail.substr(dash + 1)))
    return std::nullopt;
  return std::pair{tail.substr(0, dash), name.substr(0, dot)};
}

}  // namespace

bool is_own_temporary(std::string_view name) {
  constexpr std::string_view prefix = "vantrel-";
  for (std::string_view suffix : {std::string_view(".part"), std::string_view(".tmp")})
    if (name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
        name.ends_with(suffix))
      return true;
  return atomic_temporary(name).has_value();
}

std::optional<std::string_view> temporary_target(std::string_view name) {
  auto parts = atomic_temporary(name);
  if (!parts) return std::nullopt;
  return parts->second;
}

bool temporary_in_use(std::string_view name) {
  auto parts = atomic_temporary(name);
  if (!parts) return false;
  std::uint64_t pid = 0;
  for (char c : parts->first) {
    pid = pid * 10 + static_cast<std::uint64_t>(c - '0');
    if (pid > 1u << 30) return false;  // no process has such an id
  }
  if (pid == 0) return false;
  if (pid == static_cast<std::uint64_t>(::getpid())) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::size_t sweep_temporaries(const fs::path& folder, std::chrono::seconds older_than,
                              const fs::path& skip) {
  const auto now = std::chrono::system_clock::now();
  std::size_t removed = 0;
  std::error_code ec;
  // Without follow_directory_symlink a linked folder is listed, not entered.
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!skip.empty() && it->path() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    if (!is_own_temporary(it->path().filename().string())) continue;
    struct stat st;
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const auto changed = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) +
            std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    if (now - changed <= older_than) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

std::expected<fs::path, FileError> set_aside(const fs::path& file, std::string_view reason) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  std::string stem = file.filename().string() + ".corrupt-" + std::to_string(seconds);
  for (std::uint64_t n = 0;; ++n) {
    fs::path candidate = file.parent_path() / (n == 0 ? stem : stem + "-" + std::to_string(n));
    struct stat st;
    if (::lstat(candidate.c_str(), &st) == 0) continue;
    // Refuses to replace a name that appeared meanwhile.
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) continue;
      int err = errno;
      log::emit(log::Level::Warn, "vx_core::files",
                "A saved file couldn't be read and couldn't be set aside",
                {{"file", file.string()},
                 {"reason", std::string(reason)},
                 {"error", std::strerror(err)}});
      return std::unexpected(os_error("setting the file aside", file, err));
    }
    log::emit(log::Level::Warn, "vx_core::files", "A saved file couldn't be read and was set aside",
              {{"file", file.string()},
               {"kept_as", candidate.string()},
               {"reason", std::string(reason)}});
    return candidate;
  }
}

namespace erased {

std::optional<LoadFailure> load(const fs::path& file, const record::Kind& k, void* out,
                                OnDamage on_damage) {
  auto bytes = read_all(file);
  if (!bytes) {
    bool missing = bytes.error().code == ENOENT;
    return LoadFailure{missing ? LoadFailure::Why::missing : LoadFailure::Why::unreadable,
                       bytes.error().text(), std::nullopt, std::nullopt, std::nullopt};
  }
  json::Error err;
  if (record::erased::read_text(k, out, *bytes, err)) return std::nullopt;
  LoadFailure f{LoadFailure::Why::damaged, err.text(), err, std::nullopt, std::nullopt};
  if (on_damage == OnDamage::set_aside) {
    auto kept = set_aside(file, f.message);
    if (kept)
      f.kept_as = *kept;
    else
      f.set_aside_failed = kept.error();
  }
  return f;
}

std::expected<void, FileError> save_through(const fs::path& file, std::string_view temporary_name,
                                            const record::Kind& k, const void* in,
                                            record::TextStyle style, Reach reach) {
  std::string bad = record::erased::unreadable_float(k, in);
  if (!bad.empty())
    return std::unexpected(FileError{"checking the record", file,
                                     "`" + bad +
                                         "` is not a finite number; it would be written as "
                                         "null and the file could not be read back",
                                     0});
  std::string text;
  json::Error err;
  if (!record::erased::write_text(k, in, style, text, err))
    return std::unexpected(FileError{"encoding the record", file, err.message, 0});
  if (file.has_parent_path())
    if (auto made = create_folders(file.parent_path(), reach); !made)
      return std::unexpected(made.error());
  if (temporary_name.empty()) return write_atomic(file, text, reach);
  return write_atomic_through(file, temporary_name, text, reach);
}

std::expected<void, FileError> save(const fs::path& file, const record::Kind& k, const void* in,
                                    record::TextStyle style, Reach reach) {
  return save_through(file, {}, k, in, style, reach);
}

}  // namespace erased
}  // namespace vx_core::files
