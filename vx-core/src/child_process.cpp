#include "child_process.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/spawn.hpp"

namespace vx_core::background {

ProcessHandle::ProcessHandle(std::uint32_t pid) {
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0u));
  if (fd >= 0) {
    fd_ = fd;  // pidfds are always close-on-exec
  } else {
    // ESRCH: no such process. EINVAL (older kernels) or ENOENT (newer
    // ones): the id names a thread, not a process, and signalling it would
    // reach that thread's whole process. Anything else means the kernel
    // gives no pidfd here.
    fd_ = errno == ESRCH || errno == EINVAL || errno == ENOENT ? kGone : kNoHandle;
  }
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, kNoHandle)) {}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, kNoHandle);
  }
  return *this;
}

ProcessHandle::~ProcessHandle() {
  if (fd_ >= 0) ::close(fd_);
}

bool ProcessHandle::running() const {
  if (fd_ == kGone) return false;
  if (fd_ < 0) return true;
  pollfd p{fd_, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, 0);
  } while (r < 0 && errno == EINTR);
  // A pidfd becomes readable when its process ends; on an error, staying
  // quiet is the safe side.
  return r == 0;
}

void run_quietly(const Command& command) {
  std::vector<std::string> argv{command.program};
  argv.insert(argv.end(), command.args.begin(), command.args.end());
  spawn::Options options;
  options.redirects = {spawn::Redirect::nothing(0), spawn::Redirect::nothing(1),
                       spawn::Redirect::nothing(2)};
  auto pid = spawn::start(argv, options);
  if (!pid) return;
  while (::waitpid(*pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace vx_core::background
