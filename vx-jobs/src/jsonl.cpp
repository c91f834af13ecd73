#include "jsonl.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vx_jobs::detail {
namespace fs = std::filesystem;
using vx_core::files::FileError;

namespace {
FileError system_error(std::string step, const fs::path& path) {
  const int code = errno;
  return FileError{std::move(step), path, std::strerror(code), code};
}
}  // namespace

std::expected<void, FileError> make_log_folder(const fs::path& dir) {
  if (dir.empty()) return {};
  return vx_core::files::create_folders(dir);
}

std::expected<FolderLock, FileError> FolderLock::take(const fs::path& dir) {
  const fs::path folder = dir.empty() ? fs::path(".") : dir;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(system_error("opening the folder", folder));
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    FileError e = system_error("locking the folder", folder);
    ::close(fd);
    return std::unexpected(std::move(e));
  }
  return FolderLock(fd);
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

std::expected<void, FileError> append_lines(const fs::path& file, std::string_view lines) {
  // A new log is the user's alone whatever the umask; one that exists keeps
  // its mode.
  int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0)
    (void)::fchmod(fd, 0600);
  else if (errno == EEXIST)
    fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  if (fd < 0) return std::unexpected(system_error("opening the log", file));
  std::string text;
  struct stat st {};
  char last = '\n';
  if (::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 &&
      last != '\n')
    text += '\n';
  text += lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      FileError e = system_error("writing the log", file);
      ::close(fd);
      return std::unexpected(std::move(e));
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) return std::unexpected(system_error("writing the log", file));
  return {};
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace vx_jobs::detail
