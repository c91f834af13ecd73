#include "vx_core/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "vx_core/log.hpp"

namespace vx_core::files {
namespace {

namespace fs = std::filesystem;

FileError os_error(std::string step, const fs::path& path, int err) {
  return FileError{std::move(step), path, std::strerror(err), err};
}

std::atomic<std::uint64_t> part_counter{0};

}  // namespace

std::string FileError::text() const {
  return step + " " + path.string() + ": " + detail;
}

std::expected<void, FileError> write_atomic(const fs::path& target, std::string_view bytes) {
  fs::path part = target;
  part +=
      "." + std::to_string(::getpid()) + "-" + std::to_string(part_counter.fetch_add(1)) + ".part";
  int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(os_error("creating .part file", part, errno));
  auto abandon = [&](std::string step, int err) {
    ::close(fd);
    ::unlink(part.c_str());
    return std::unexpected(os_error(std::move(step), part, err));
  };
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
  if (::fsync(fd) != 0) return abandon("syncing .part file", errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(part.c_str());
    return std::unexpected(os_error("writing .part file", part, err));
  }
  if (::rename(part.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(part.c_str());
    return std::unexpected(os_error("renaming .part into place", target, err));
  }
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return std::unexpected(os_error("syncing the folder", folder, errno));
  int rc = ::fsync(dir);
  int err = errno;
  ::close(dir);
  if (rc != 0) return std::unexpected(os_error("syncing the folder", folder, err));
  return {};
}

std::expected<std::string, FileError> read_all(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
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

std::expected<void, FileError> save(const fs::path& file, const record::Kind& k, const void* in,
                                    record::TextStyle style) {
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
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (ec)
    return std::unexpected(
        FileError{"creating the folder", file.parent_path(), ec.message(), ec.value()});
  return write_atomic(file, text);
}

}  // namespace erased
}  // namespace vx_core::files
