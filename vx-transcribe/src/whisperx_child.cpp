#include "whisperx_child.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (pipe_stdin)
    posix_spawn_file_actions_adddup2(&fa, pin[0], 0);
  else
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (pipe_stdout)
    posix_spawn_file_actions_adddup2(&fa, pout[1], 1);
  else
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  if (pipe_stderr)
    posix_spawn_file_actions_adddup2(&fa, perr[1], 2);
  else
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  if (!cmd.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cmd.cwd.c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so that a kill reaches nothing of ours.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);

  std::vector<std::string> argv_s{cmd.program.string()};
  argv_s.insert(argv_s.end(), cmd.args.begin(), cmd.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_s;
  for (const auto& [k, v] : cmd.env) env_s.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int rc = posix_spawn(&pid, cmd.program.c_str(), &fa, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  child_close(pin[0]);
  child_close(pout[1]);
  child_close(perr[1]);
  if (rc != 0) {
    close_pipes();
    return std::unexpected(child_errno_text(rc));
  }
  Child c;
  c.pid_ = pid;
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
