#pragma once
// JSON-lines logs of the data folder: made with owner-only write access,
// appended one whole line at a time, and locked against each other's
// rewrites.

#include <expected>
#include <filesystem>
#include <string_view>
#include <vector>

#include "vx_core/files.hpp"

namespace vx_jobs::detail {

// Makes the log's folder and its missing parents, each made here the user's
// alone (0700 whatever the umask).
std::expected<void, vx_core::files::FileError> make_log_folder(const std::filesystem::path& dir);

// Holds an exclusive lock on a log's folder: every process and thread that
// appends to or rewrites a log of that folder takes it first. Taking it
// fails only when the folder cannot be opened.
class FolderLock {
 public:
  static std::expected<FolderLock, vx_core::files::FileError> take(
      const std::filesystem::path& dir);
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Appends `lines` (whole lines, each ending with a line feed) in one write,
// creating the file (0600 whatever the umask) when missing. A file
// whose last line was left unfinished gets its line feed first, so that the
// new lines stay readable.
std::expected<void, vx_core::files::FileError> append_lines(const std::filesystem::path& file,
                                                            std::string_view lines);

// The lines of a log's text without their line feeds (a carriage return
// before one stays); a final line feed ends the last line rather than
// starting an empty one.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace vx_jobs::detail
