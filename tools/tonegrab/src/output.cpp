#include "output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace tonegrab {

std::optional<std::string> write_whole(const std::string& path,
                                       std::span<const unsigned char> bytes) {
  std::string part = path + ".part";
  int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::string(std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::string why = std::strerror(errno);
      ::close(fd);
      ::unlink(part.c_str());
      return why;
    }
    done += static_cast<std::size_t>(n);
  }
  int synced = ::fsync(fd) == 0 ? 0 : errno;
  int closed = ::close(fd) == 0 ? 0 : errno;
  if (synced != 0 || closed != 0) {
    ::unlink(part.c_str());
    return std::string(std::strerror(synced != 0 ? synced : closed));
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    std::string why = std::strerror(errno);
    ::unlink(part.c_str());
    return why;
  }
  // The rename lasts only once the folder itself is on disk.
  std::filesystem::path folder = std::filesystem::absolute(path).parent_path();
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

}  // namespace tonegrab
