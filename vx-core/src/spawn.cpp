#include "vx_core/spawn.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vx_core::spawn {
namespace {

// Everything the child needs, made before the fork. The child shares the
// spawning thread's memory until its program starts (vfork: no copy of a
// large address space, no copy-on-write faults for the program afterwards),
// so it only reads this and makes async-signal-safe calls.
struct Prepared {
  std::vector<char*> argv;
  char** env = environ;
  const Options* options = nullptr;
  const char* cwd = nullptr;
  int report = -1;  // where the child writes why the program did not start
  int open_limit = 0;
  pid_t parent = 0;
};

[[noreturn]] void spawn_fail(const Prepared& p, int err) {
  while (::write(p.report, &err, sizeof err) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// Descriptors above 2 go at the program's start; the report pipe is
// close-on-exec already and stays until then.
void spawn_close_others(const Prepared& p) {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = 3; fd < p.open_limit; ++fd)
    if (fd != p.report) ::close(fd);
}

[[noreturn]] void spawn_child(const Prepared& p) {
  // Tied to the spawning thread, which lives as long as the process.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) spawn_fail(p, errno);
  // The program ended between the fork and the line above.
  if (::getppid() != p.parent) ::_exit(127);
  const Options& o = *p.options;
  if (o.own_group && ::setpgid(0, 0) != 0) spawn_fail(p, errno);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
  for (const Redirect& r : o.redirects) {
    if (r.from >= 0) {
      if (r.from == r.target) {
        if (::fcntl(r.target, F_SETFD, 0) != 0) spawn_fail(p, errno);
      } else if (::dup2(r.from, r.target) < 0) {
        spawn_fail(p, errno);
      }
      continue;
    }
    int fd = ::open(r.path.c_str(), r.flags, r.mode);
    if (fd < 0) spawn_fail(p, errno);
    if (fd != r.target) {
      if (::dup2(fd, r.target) < 0) spawn_fail(p, errno);
      ::close(fd);
    }
  }
  if (p.cwd != nullptr && ::chdir(p.cwd) != 0) spawn_fail(p, errno);
  spawn_close_others(p);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (o.search_path)
    ::execvpe(p.argv[0], p.argv.data(), p.env);
  else
    ::execve(p.argv[0], p.argv.data(), p.env);
  spawn_fail(p, errno);
}

std::error_code spawn_errno(int err) {
  return {err, std::system_category()};
}

// The fork itself, on the spawning thread.
std::expected<pid_t, std::error_code> spawn_fork(Prepared& p) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(spawn_errno(errno));
  // Kept above the standard descriptors, which the redirects replace.
  if (fds[1] < 3) {
    int high = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 3);
    int err = errno;
    ::close(fds[1]);
    if (high < 0) {
      ::close(fds[0]);
      return std::unexpected(spawn_errno(err));
    }
    fds[1] = high;
  }
  p.report = fds[1];
  p.parent = ::getpid();
  const pid_t pid = ::vfork();
  if (pid == 0) spawn_child(p);
  const int fork_err = errno;
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return std::unexpected(spawn_errno(fork_err));
  }
  int child_err = 0;
  ssize_t n;
  while ((n = ::read(fds[0], &child_err, sizeof child_err)) < 0 && errno == EINTR) {
  }
  ::close(fds[0]);
  if (n == static_cast<ssize_t>(sizeof child_err)) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return std::unexpected(spawn_errno(child_err));
  }
  return pid;
}

// The one thread that starts children. It never ends before the process
// does, so the parent-death signal reaches a child only when the program
// is gone. It blocks every signal, so that no handler of ours runs in a
// child before its program starts.
class Spawner {
 public:
  Spawner() {
    std::thread([this] { serve(); }).detach();
  }

  std::expected<pid_t, std::error_code> run(Prepared& p) {
    Request request{&p, std::nullopt};
    std::unique_lock lock(mutex_);
    queue_.push_back(&request);
    cv_.notify_all();
    cv_.wait(lock, [&] { return request.result.has_value(); });
    return *request.result;
  }

 private:
  struct Request {
    Prepared* prepared;
    std::optional<std::expected<pid_t, std::error_code>> result;
  };

  void serve() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    ::pthread_setname_np(::pthread_self(), "vantrel-spawn");
    std::unique_lock lock(mutex_);
    for (;;) {
      cv_.wait(lock, [&] { return !queue_.empty(); });
      Request* r = queue_.front();
      queue_.pop_front();
      lock.unlock();
      auto result = spawn_fork(*r->prepared);
      lock.lock();
      r->result = result;
      cv_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Request*> queue_;
};

// Made once per process and never destroyed: its thread serves until the
// process ends, also while static objects are destroyed at exit. A process
// made by a plain fork (tests do that) has a copy of the object but not its
// thread, and gets one of its own.
std::expected<Spawner*, std::error_code> the_spawner() {
  static std::mutex made_mutex;
  static Spawner* made = nullptr;
  static pid_t made_in = 0;
  std::lock_guard lock(made_mutex);
  if (made == nullptr || made_in != ::getpid()) {
    try {
      made = new Spawner();
      made_in = ::getpid();
    } catch (const std::system_error& e) {
      return std::unexpected(e.code());
    }
  }
  return made;
}

}  // namespace

Redirect Redirect::nothing(int target) {
  return file(target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY);
}

std::expected<pid_t, std::error_code> start(const std::vector<std::string>& argv,
                                            const Options& options) {
  if (argv.empty()) return std::unexpected(spawn_errno(EINVAL));
  auto spawner = the_spawner();
  if (!spawner) return std::unexpected(spawner.error());
  Prepared p;
  p.options = &options;
  for (const auto& a : argv) p.argv.push_back(const_cast<char*>(a.c_str()));
  p.argv.push_back(nullptr);
  std::vector<char*> envp;
  if (options.env) {
    for (const auto& e : *options.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    p.env = envp.data();
  }
  const std::string cwd = options.cwd ? options.cwd->string() : std::string();
  if (options.cwd) p.cwd = cwd.c_str();
  rlimit limit{};
  p.open_limit = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                     ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20))
                     : 1 << 16;
  return (*spawner)->run(p);
}

bool Collected::succeeded() const {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::expected<Collected, std::error_code> collect(const std::vector<std::string>& argv,
                                                  bool search_path) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::unexpected(spawn_errno(errno));
  Options options;
  options.redirects = {Redirect::nothing(0), Redirect::descriptor(1, out[1]), Redirect::nothing(2)};
  options.search_path = search_path;
  auto pid = start(argv, options);
  ::close(out[1]);
  if (!pid) {
    ::close(out[0]);
    return std::unexpected(pid.error());
  }
  Collected done;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n > 0) {
      done.out.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(out[0]);
  while (::waitpid(*pid, &done.status, 0) < 0 && errno == EINTR) {
  }
  return done;
}

}  // namespace vx_core::spawn
