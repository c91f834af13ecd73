#include "vx_test/made_once.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

namespace vx_test {

namespace {

namespace fs = std::filesystem;

// The build of the running test program: where it lies, its size and when it
// was written. A rebuild changes at least the last.
std::string program_build(const fs::path& program) {
  std::error_code ec;
  const auto size = fs::file_size(program, ec);
  const auto written =
      static_cast<std::uint64_t>(fs::last_write_time(program, ec).time_since_epoch().count());
  return std::to_string(std::hash<std::string>{}(program.string())) + "-" + std::to_string(size) +
         "-" + std::to_string(written);
}

// An exclusive lock on a file beside the fixture, held while it is looked for
// and made, and given up by the system when its process ends however it ends.
class Lock {
 public:
  explicit Lock(const fs::path& file)
      : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
      }
    }
  }
  ~Lock() {
    if (fd_ >= 0) ::close(fd_);
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Removes whatever in `root` starts with `prefix` but is not `keep` or one of
// its own files: earlier builds' fixtures and half-made folders of processes
// that were stopped while making.
void clear_others(const fs::path& root, const std::string& prefix, const std::string& keep) {
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (!entry.starts_with(prefix) || entry == keep || entry == keep + ".lock") continue;
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
}

}  // namespace

std::optional<fs::path> made_once(std::string_view name,
                                  const std::function<bool(const fs::path&)>& make) {
  const char* base = std::getenv("VX_TEST_TMP");
  const fs::path root =
      fs::path(base && *base ? base : fs::temp_directory_path().string()) / "vantrel-made-once";
  std::error_code ec;
  fs::create_directories(root, ec);
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  const std::string prefix = std::string(name) + "-" + program.filename().string() + "-";
  const std::string folder_name = prefix + program_build(program);
  const fs::path folder = root / folder_name;

  const Lock lock(root / (folder_name + ".lock"));
  if (fs::is_directory(folder, ec)) return folder;
  // Only the holder of the lock may clear: without one, another process may
  // be making its own copy right now.
  if (lock.held()) clear_others(root, prefix, folder_name);

  // Made under a name of this process's own and renamed whole, so that no
  // reader ever sees half a fixture.
  const fs::path part = root / (folder_name + ".part-" + std::to_string(::getpid()));
  fs::remove_all(part, ec);
  fs::create_directories(part, ec);
  if (ec || !make(part)) {
    fs::remove_all(part, ec);
    return std::nullopt;
  }
  fs::rename(part, folder, ec);
  if (ec) {
    // Another process, one that could not lock, finished first.
    fs::remove_all(part, ec);
    if (!fs::is_directory(folder, ec)) return std::nullopt;
  }
  return folder;
}

}  // namespace vx_test
