#include "child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

extern char** environ;

namespace tonegrab {

std::optional<Child> Child::start(const std::vector<std::string>& argv) {
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // A program named without a folder is looked up on the search path.
  int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    return std::nullopt;
  }
  return Child(pid, out[0], err[0]);
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      out_(std::exchange(other.out_, -1)),
      err_(std::exchange(other.err_, -1)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    cancel();
    pid_ = std::exchange(other.pid_, -1);
    out_ = std::exchange(other.out_, -1);
    err_ = std::exchange(other.err_, -1);
  }
  return *this;
}

Child::~Child() {
  cancel();
}

bool Child::pump(std::vector<unsigned char>* into, std::size_t want, std::string& err) {
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  if (out_ < 0 && err_ < 0) return false;
  int r = ::poll(fds, 2, -1);
  if (r < 0) return errno == EINTR;
  unsigned char buffer[65536];
  if (out_ >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
    // Never more than asked for: the rest stays in the pipe for the next frame.
    std::size_t room = sizeof buffer;
    if (into != nullptr) room = std::min(room, want - into->size());
    ssize_t n = ::read(out_, buffer, room);
    if (n > 0 && into != nullptr) into->insert(into->end(), buffer, buffer + n);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
      ::close(out_);
      out_ = -1;
    }
  }
  if (err_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
    ssize_t n = ::read(err_, buffer, sizeof buffer);
    if (n > 0) err.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
      ::close(err_);
      err_ = -1;
    }
  }
  return true;
}

bool Child::read_out(std::vector<unsigned char>& into, std::size_t want, std::string& err) {
  while (into.size() < want && out_ >= 0) {
    if (!pump(&into, want, err)) break;
  }
  return into.size() >= want;
}

bool Child::read_err(std::string& err) {
  if (err_ < 0) return false;
  // Output is not drained here: only wait for what was written to standard
  // error before the output already taken.
  pollfd p{err_, POLLIN, 0};
  if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
  char buffer[4096];
  ssize_t n = ::read(err_, buffer, sizeof buffer);
  if (n > 0) err.append(buffer, static_cast<std::size_t>(n));
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
    ::close(err_);
    err_ = -1;
    return false;
  }
  return true;
}

int Child::finish(std::string& err) {
  std::vector<unsigned char> drop;
  while (out_ >= 0 || err_ >= 0) {
    drop.clear();
    if (!pump(&drop, 65536, err)) break;
  }
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Child::cancel() {
  if (out_ >= 0) ::close(std::exchange(out_, -1));
  if (err_ >= 0) ::close(std::exchange(err_, -1));
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
}

}  // namespace tonegrab
