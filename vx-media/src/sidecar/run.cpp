// One tool run: the child process, its three worker threads and the waiting
// loop on the calling thread. Every pipe is close-on-exec, the child runs in
// a process group of its own so that a kill also ends anything it started,
// the child is killed and reaped on every way out, and it ends with the
// program however the program ends.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "adapt.hpp"
#include "args.hpp"
#include "channel.hpp"
#include "vx_core/background.hpp"
#include "vx_core/log.hpp"
#include "vx_core/spawn.hpp"
#include "vx_core/utf8.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_media::sidecar {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t kReadChunk = 1 << 20;
constexpr std::size_t kErrRead = 8192;
constexpr std::size_t kTailLimit = 131072;
constexpr std::size_t kTailKeep = 65536;
// A standard-error "line" longer than this is taken as a line of its own, so
// a tool that never writes a line end cannot grow the line without bound.
constexpr std::size_t kLineLimit = 65536;
constexpr auto kPoll = 10ms;
// How long, after the child has ended, the workers get to drain what is left
// in the pipes before they are told to stop.
constexpr auto kDrainGrace = 2s;

std::error_code last_error() {
  return {errno, std::system_category()};
}

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    reset();
    fd_ = std::exchange(o.fd_, -1);
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read, write;
};

// Pipe ends are kept above the standard descriptors, so that placing them
// onto 0, 1 and 2 in the child always clears close-on-exec.
std::expected<Pipe, std::error_code> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(last_error());
  Fd ends[2] = {Fd(fds[0]), Fd(fds[1])};
  for (auto& end : ends) {
    if (end.get() >= 3) continue;
    int high = ::fcntl(end.get(), F_DUPFD_CLOEXEC, 3);
    if (high < 0) return std::unexpected(last_error());
    end = Fd(high);
  }
  return Pipe{std::move(ends[0]), std::move(ends[1])};
}

void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
      ::signal(SIGPIPE, SIG_IGN);
  });
}

// Waits until `fd` is ready or the stop descriptor fires; false on stop.
bool wait_ready(int fd, short events, int stop_fd) {
  pollfd p[2] = {{fd, events, 0}, {stop_fd, POLLIN, 0}};
  while (true) {
    int r = ::poll(p, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return true;  // the read or write reports the error
    return p[1].revents == 0;
  }
}

class PipeWriter final : public StdinWriter {
 public:
  PipeWriter(int fd, int stop_fd) : fd_(fd), stop_fd_(stop_fd) {}
  std::error_code write_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        if (!wait_ready(fd_, POLLOUT, stop_fd_))
          return std::make_error_code(std::errc::operation_canceled);
      } else {
        return last_error();
      }
    }
    return {};
  }

 private:
  int fd_;
  int stop_fd_;
};

std::string status_text(int status) {
  if (WIFEXITED(status)) return fmt::format("exit status: {}", WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    const char* abbrev = ::sigabbrev_np(sig);
    std::string out =
        abbrev ? fmt::format("signal: {} (SIG{})", sig, abbrev) : fmt::format("signal: {}", sig);
    if (WCOREDUMP(status)) out += " (core dumped)";
    return out;
  }
  return fmt::format("unknown wait status {}", status);
}

// Keeps the last lines of standard error; cut at a character boundary.
void bound_tail(std::string& tail) {
  if (tail.size() - 1 < kTailLimit) return;
  std::size_t cut = tail.size() - kTailKeep;
  while (cut < tail.size() && vx_core::utf8::is_continuation(static_cast<unsigned char>(tail[cut])))
    ++cut;
  tail.erase(0, cut);
}

using OutItem = std::variant<std::string, std::error_code>;

void read_output(int fd, int stop_fd, detail::Channel<OutItem>& out) {
  std::string buf(kReadChunk, '\0');
  while (wait_ready(fd, POLLIN, stop_fd)) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.send(last_error());
      break;
    }
    if (n == 0) break;
    if (!out.send(std::string(buf.data(), static_cast<std::size_t>(n)))) break;
  }
  out.close_sender();
}

std::string read_errors(int fd, int stop_fd, detail::Channel<Progress>& progress) {
  ProgressParser parser;
  std::string tail;
  std::string line;
  auto take_line = [&] {
    std::string text = error::lossy_utf8(line);
    line.clear();
    while (!text.empty() && text.back() == '\r') text.pop_back();
    auto fed = parser.feed(text);
    if (auto* p = std::get_if<Progress>(&fed)) {
      progress.send(std::move(*p));
    } else if (auto* other = std::get_if<ProgressParser::NotProgress>(&fed)) {
      tail.append(other->line);
      tail += '\n';
      bound_tail(tail);
    }
  };
  char buf[kErrRead];
  while (wait_ready(fd, POLLIN, stop_fd)) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::string_view chunk(buf, static_cast<std::size_t>(n));
    while (!chunk.empty()) {
      auto nl = chunk.find('\n');
      line.append(chunk.substr(0, nl));
      if (nl == std::string_view::npos) {
        if (line.size() >= kLineLimit) take_line();
        break;
      }
      take_line();
      chunk.remove_prefix(nl + 1);
    }
  }
  if (!line.empty()) take_line();
  progress.close_sender();
  return tail;
}

// Counts the workers that have ended, so the run can wait a bounded time for
// them to drain their pipes.
class Finished {
 public:
  void one_done() {
    std::lock_guard lock(mutex_);
    ++done_;
    cv_.notify_all();
  }
  void wait_for(int count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, limit, [&] { return done_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int done_ = 0;
};

// Everything that exists once the child has started. The destructor is the
// clean-up of every way out: the child (and its process group) killed and
// reaped unless it was reaped already, the workers stopped and joined.
class Running {
 public:
  pid_t pid = -1;
  bool reaped = false;
  Fd stop;
  detail::Channel<OutItem> out;
  detail::Channel<Progress> progress;
  Finished finished;
  int workers = 0;
  std::thread writer_thread, out_thread, err_thread;
  std::optional<std::string> writer_error;
  std::string tail;
  std::optional<vx_core::background::Adopted> background;

  ~Running() {
    kill_and_reap();
    stop_workers();
  }

  void kill_and_reap() {
    if (pid <= 0 || reaped) return;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    reap();
  }

  // The background registration goes first: until the child is reaped its id
  // cannot name another process.
  int reap() {
    background.reset();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    reaped = true;
    return status;
  }

  // Gives the workers a bounded time to end by themselves, then stops and
  // joins them.
  void stop_workers() {
    finished.wait_for(workers, std::chrono::duration_cast<std::chrono::milliseconds>(kDrainGrace));
    std::uint64_t one = 1;
    if (stop.get() >= 0) (void)!::write(stop.get(), &one, sizeof one);
    out.close_receiver();
    for (auto* t : {&writer_thread, &out_thread, &err_thread})
      if (t->joinable()) t->join();
  }
};

std::string list_form(const std::vector<std::string>& args) {
  std::string out = "[";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    out += vx_core::error::quoted(error::lossy_utf8(args[i]));
  }
  return out + "]";
}

}  // namespace

std::string_view tool_name(Tool tool) {
  return tool == Tool::Ffmpeg ? "ffmpeg" : "ffprobe";
}

std::expected<std::string, MediaError> Sidecar::run_streaming(Tool tool,
                                                              const std::vector<std::string>& args,
                                                              RunOptions options,
                                                              const Sink& sink) const {
  if (tool != Tool::Ffmpeg) return run_as_given(tool, args, std::move(options), sink);
  // Nothing starts, not even a probe of the tool, before the caller's
  // arguments pass the checks.
  if (auto checked = detail::rewrite_args(tool, args, options.stage, options.path); !checked)
    return std::unexpected(std::move(checked.error()));
  if (auto files = detail::check_filter_files(options.filter_files, options.stage, options.path);
      !files)
    return std::unexpected(std::move(files.error()));
  auto& caps = detail::capabilities_of(
      // The probes outlive this runner: they get a runner of their own.
      ffmpeg_, [tools = Sidecar(ffmpeg_, ffprobe_)](const std::vector<std::string>& probe,
                                                    std::string& out) {
        RunOptions o;
        o.stage = "probing ffmpeg";
        o.timeout = std::chrono::seconds(30);
        auto r =
            tools.run_as_given(Tool::Ffmpeg, probe, std::move(o),
                               [&](std::string_view chunk) -> std::expected<void, std::string> {
                                 out.append(chunk);
                                 return {};
                               });
        return r.has_value();
      });
  auto adapted = detail::adapt_args(args, caps, options.stage, options.path);
  if (!adapted) return std::unexpected(std::move(adapted.error()));
  struct RemoveAfterRun {
    std::vector<std::filesystem::path> files;
    ~RemoveAfterRun() {
      std::error_code ec;
      for (const auto& f : files) std::filesystem::remove(f, ec);
    }
  } cleanup{std::move(adapted->temporary_files)};
  return run_as_given(tool, adapted->args, std::move(options), sink);
}

std::expected<std::string, MediaError> Sidecar::run_as_given(Tool tool,
                                                             const std::vector<std::string>& args,
                                                             RunOptions options,
                                                             const Sink& sink) const {
  const std::string stage(options.stage);
  const auto& path = options.path;
  const std::string_view name = tool_name(tool);

  auto rewritten = detail::rewrite_args(tool, args, stage, path);
  if (!rewritten) return std::unexpected(std::move(rewritten.error()));
  if (auto files = detail::check_filter_files(options.filter_files, stage, path); !files)
    return std::unexpected(std::move(files.error()));
  auto argv_list = detail::final_args(tool, std::move(*rewritten),
                                      tool == Tool::Ffmpeg && bool(options.on_progress));

  if (vx_core::log::enabled(vx_core::log::Level::Debug, "vx_media::sidecar")) {
    vx_core::log::emit(
        vx_core::log::Level::Debug, "vx_media::sidecar", "sidecar run",
        {{"tool", std::string(name)}, {"stage", stage}, {"args", list_form(argv_list)}});
  }

  ignore_sigpipe_once();
  auto spawn_error = [&](std::error_code ec) {
    return std::unexpected(MediaError::Spawn{stage, path, name, ec});
  };

  const bool feeds_input = bool(options.stdin_writer);
  std::optional<Pipe> in_pipe;
  if (feeds_input) {
    auto p = make_pipe();
    if (!p) return spawn_error(p.error());
    in_pipe = std::move(*p);
  }
  auto out_pipe = make_pipe();
  if (!out_pipe) return spawn_error(out_pipe.error());
  auto err_pipe = make_pipe();
  if (!err_pipe) return spawn_error(err_pipe.error());
  // Bigger reads mean fewer wake-ups for large outputs; a refusal is harmless.
  ::fcntl(out_pipe->read.get(), F_SETPIPE_SZ, static_cast<int>(kReadChunk));

  auto running = std::make_unique<Running>();
  running->stop = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (running->stop.get() < 0) return spawn_error(last_error());

  // Start the child in its own process group; it ends with the program.
  {
    using vx_core::spawn::Redirect;
    vx_core::spawn::Options spawn_options;
    spawn_options.own_group = true;
    spawn_options.redirects = {
        in_pipe ? Redirect::descriptor(0, in_pipe->read.get()) : Redirect::nothing(0),
        Redirect::descriptor(1, out_pipe->write.get()),
        Redirect::descriptor(2, err_pipe->write.get())};
    const auto& program = tool == Tool::Ffmpeg ? ffmpeg_ : ffprobe_;
    std::vector<std::string> argv;
    argv.reserve(argv_list.size() + 1);
    argv.push_back(program.string());
    argv.insert(argv.end(), argv_list.begin(), argv_list.end());
    auto pid = vx_core::spawn::start(argv, spawn_options);
    if (!pid) return spawn_error(pid.error());
    running->pid = *pid;
  }
  // The child's ends belong to the child now; keeping them would hide its end.
  if (in_pipe) in_pipe->read.reset();
  out_pipe->write.reset();
  err_pipe->write.reset();

  running->background = vx_core::background::adopt(static_cast<std::uint32_t>(running->pid));
  const auto paused_at_start = vx_core::background::stopped_total();

  Running& r = *running;
  try {
    if (in_pipe) {
      ::fcntl(in_pipe->write.get(), F_SETFL, O_NONBLOCK);
      r.writer_thread = std::thread(
          [&r, fd = std::move(in_pipe->write), writer = std::move(options.stdin_writer)]() mutable {
            try {
              PipeWriter pw(fd.get(), r.stop.get());
              r.writer_error = writer(pw);
            } catch (...) {
              r.writer_error = "the input writer panicked";
            }
            fd.reset();
            r.finished.one_done();
          });
      ++r.workers;
    }
    r.out_thread = std::thread([&r, fd = std::move(out_pipe->read)] {
      try {
        read_output(fd.get(), r.stop.get(), r.out);
      } catch (...) {
        r.out.close_sender();
      }
      r.finished.one_done();
    });
    ++r.workers;
    r.err_thread = std::thread([&r, fd = std::move(err_pipe->read)] {
      try {
        r.tail = read_errors(fd.get(), r.stop.get(), r.progress);
      } catch (...) {
        r.tail.clear();
        r.progress.close_sender();
      }
      r.finished.one_done();
    });
    ++r.workers;
  } catch (const std::system_error& e) {
    return spawn_error(e.code());
  }
  const auto started = Clock::now();

  auto hand_progress = [&] {
    while (auto p = r.progress.try_receive())
      if (options.on_progress) options.on_progress(*p);
  };
  auto killed = [&] {
    r.kill_and_reap();
    r.stop_workers();
  };

  bool output_open = true;
  while (true) {
    hand_progress();
    bool poll_child = true;
    if (output_open) {
      OutItem item;
      switch (r.out.receive(item, kPoll)) {
        case detail::Channel<OutItem>::Got::Item:
          poll_child = false;
          if (auto* chunk = std::get_if<std::string>(&item)) {
            if (auto ok = sink(*chunk); !ok) {
              killed();
              return std::unexpected(
                  MediaError::Parse{stage, path, "sidecar output", std::move(ok.error())});
            }
          } else {
            killed();
            return std::unexpected(MediaError::Io{stage, path, "reading sidecar stdout",
                                                  std::get<std::error_code>(item)});
          }
          break;
        case detail::Channel<OutItem>::Got::Empty:
          poll_child = false;
          break;
        case detail::Channel<OutItem>::Got::Closed:
          output_open = false;
          break;
      }
    } else {
      std::this_thread::sleep_for(kPoll);
    }

    if (poll_child) {
      // Look without reaping: while the ended child is not reaped its process
      // group cannot be reused, so anything it left running can be ended
      // safely before the child is reaped.
      siginfo_t info{};
      int w = ::waitid(P_PID, static_cast<id_t>(r.pid), &info, WEXITED | WNOHANG | WNOWAIT);
      if (w < 0 && errno != EINTR) {
        auto ec = last_error();
        killed();
        return std::unexpected(MediaError::Io{stage, path, "waiting for sidecar", ec});
      }
      if (w == 0 && info.si_pid == r.pid) {
        ::kill(-r.pid, SIGKILL);
        const int status = r.reap();
        r.stop_workers();
        hand_progress();
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
          return std::unexpected(
              MediaError::Failed{stage, path, name, status_text(status), std::move(r.tail)});
        if (r.writer_error)
          return std::unexpected(
              MediaError::Parse{stage, path, "the tool's input", std::move(*r.writer_error)});
        return std::move(r.tail);
      }
    }

    const bool cancelled = options.cancel && options.cancel->is_cancelled();
    auto paused = std::max(vx_core::background::stopped_total() - paused_at_start,
                           std::chrono::nanoseconds::zero());
    auto active = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - started);
    active = std::max(active - paused, std::chrono::nanoseconds::zero());
    if (cancelled || active > options.timeout) {
      killed();
      if (cancelled) return std::unexpected(MediaError::Cancelled{stage, path});
      return std::unexpected(
          MediaError::TimedOut{stage, path, name, options.timeout, std::move(r.tail)});
    }
  }
}

std::expected<RunOutput, MediaError> Sidecar::run(Tool tool, const std::vector<std::string>& args,
                                                  RunOptions options) const {
  RunOutput out;
  auto tail = run_streaming(tool, args, std::move(options),
                            [&](std::string_view chunk) -> std::expected<void, std::string> {
                              out.stdout_bytes.append(chunk);
                              return {};
                            });
  if (!tail) return std::unexpected(std::move(tail.error()));
  out.stderr_tail = std::move(*tail);
  return out;
}

std::expected<void, MediaError> check_input(const std::filesystem::path& file,
                                            std::string_view stage) {
  return detail::check_filter_files({file}, stage, file);
}

}  // namespace vx_media::sidecar
