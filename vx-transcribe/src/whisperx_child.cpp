#include "whisperx_child.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "vx_core/spawn.hpp"

namespace vx_transcribe::whisperx {

namespace {

std::string child_errno_text(int e) {
  return std::strerror(e);
}

void child_close(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::expected<Child, std::string> Child::start(const Whisperx::Command& cmd, bool pipe_stdin,
                                               bool pipe_stdout, bool pipe_stderr) {
  int pin[2] = {-1, -1}, pout[2] = {-1, -1}, perr[2] = {-1, -1};
  auto close_pipes = [&] {
    for (int* p : {pin, pout, perr})
      for (int k = 0; k < 2; ++k) child_close(p[k]);
  };
  if ((pipe_stdin && ::pipe2(pin, O_CLOEXEC) != 0) ||
      (pipe_stdout && ::pipe2(pout, O_CLOEXEC) != 0) ||
      (pipe_stderr && ::pipe2(perr, O_CLOEXEC) != 0)) {
    const int e = errno;
    close_pipes();
    return std::unexpected(child_errno_text(e));
  }
  using vx_core::spawn::Redirect;
  vx_core::spawn::Options options;
  options.redirects = {pipe_stdin ? Redirect::descriptor(0, pin[0]) : Redirect::nothing(0),
                       pipe_stdout ? Redirect::descriptor(1, pout[1]) : Redirect::nothing(1),
                       pipe_stderr ? Redirect::descriptor(2, perr[1]) : Redirect::nothing(2)};
  if (!cmd.cwd.empty()) options.cwd = cmd.cwd;
  // Its own process group, so that a kill reaches nothing of ours.
  options.own_group = true;
  std::vector<std::string> argv{cmd.program.string()};
  argv.insert(argv.end(), cmd.args.begin(), cmd.args.end());
  std::vector<std::string> env;
  for (const auto& [k, v] : cmd.env) env.push_back(k + "=" + v);
  options.env = std::move(env);

  auto started = vx_core::spawn::start(argv, options);
  child_close(pin[0]);
  child_close(pout[1]);
  child_close(perr[1]);
  if (!started) {
    close_pipes();
    return std::unexpected(child_errno_text(started.error().value()));
  }
  Child c;
  c.pid_ = *started;
  c.in_ = pin[1];
  c.out_ = pout[0];
  c.err_ = perr[0];
  return c;
}

Child::Child(Child&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)),
      status_(o.status_),
      in_(std::exchange(o.in_, -1)),
      out_(std::exchange(o.out_, -1)),
      err_(std::exchange(o.err_, -1)) {}

Child& Child::operator=(Child&& o) noexcept {
  if (this != &o) {
    kill_and_wait();
    close_all();
    pid_ = std::exchange(o.pid_, -1);
    status_ = o.status_;
    in_ = std::exchange(o.in_, -1);
    out_ = std::exchange(o.out_, -1);
    err_ = std::exchange(o.err_, -1);
  }
  return *this;
}

Child::~Child() {
  kill_and_wait();
  close_all();
}

void Child::close_all() {
  child_close(in_);
  child_close(out_);
  child_close(err_);
}

void Child::close_stdin() {
  child_close(in_);
}

std::expected<std::optional<int>, std::string> Child::try_wait() {
  if (status_) return status_;
  if (pid_ < 0) return std::unexpected(std::string("no child"));
  int st = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &st, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return std::unexpected(child_errno_text(errno));
  if (r == 0) return std::optional<int>{};
  status_ = st;
  return status_;
}

void Child::kill_and_wait() {
  if (pid_ < 0 || status_) return;
  ::kill(pid_, SIGKILL);
  int st = 0;
  while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
  }
  status_ = st;
}

std::string status_text(int st) {
  if (WIFEXITED(st)) return "exit status: " + std::to_string(WEXITSTATUS(st));
  if (WIFSIGNALED(st)) return "signal: " + std::to_string(WTERMSIG(st));
  return "status " + std::to_string(st);
}

}  // namespace vx_transcribe::whisperx
