#include "vx_vision/helper.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "vx_core/background.hpp"
#include "vx_core/spawn.hpp"
#include "vx_core/utf8.hpp"

namespace vx_vision {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kSlots = 2;

struct HelperPool {
  std::mutex lock;
  std::condition_variable freed;
  std::uint32_t in_use = 0;
};

HelperPool& helper_pool() {
  static HelperPool pool;
  return pool;
}

struct HelperPath {
  std::mutex lock;
  std::optional<fs::path> path;  // the first one recorded
};

HelperPath& recorded_helper() {
  static HelperPath recorded;
  return recorded;
}

std::optional<fs::path> helper_path() {
  auto& r = recorded_helper();
  std::optional<fs::path> path;
  {
    std::lock_guard lock(r.lock);
    path = r.path;
  }
  std::error_code ec;
  if (!path || !fs::is_regular_file(*path, ec)) return std::nullopt;
  return path;
}

void helper_close(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string helper_trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return std::string(text.substr(first, last - first + 1));
}

// The started helper: its id and the reading ends of its two pipes.
struct StartedHelper {
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

std::expected<StartedHelper, std::string> start_vision_helper(
    const fs::path& program, const std::vector<std::string>& args) {
  int pout[2] = {-1, -1}, perr[2] = {-1, -1};
  if (::pipe2(pout, O_CLOEXEC) != 0) return std::unexpected(std::string(std::strerror(errno)));
  if (::pipe2(perr, O_CLOEXEC) != 0) {
    const int e = errno;
    helper_close(pout[0]);
    helper_close(pout[1]);
    return std::unexpected(std::string(std::strerror(e)));
  }
  using vx_core::spawn::Redirect;
  vx_core::spawn::Options options;
  options.redirects = {Redirect::nothing(0), Redirect::descriptor(1, pout[1]),
                       Redirect::descriptor(2, perr[1])};
  // Its own process group, so that a cancel reaches whatever it started.
  options.own_group = true;
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  auto started = vx_core::spawn::start(argv, options);
  helper_close(pout[1]);
  helper_close(perr[1]);
  if (!started) {
    helper_close(pout[0]);
    helper_close(perr[0]);
    return std::unexpected(std::string(std::strerror(started.error().value())));
  }
  return StartedHelper{*started, pout[0], perr[0]};
}

int reap_helper(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return status;
}

}  // namespace

std::string VisionError::message() const {
  struct Show {
    std::string operator()(const Unavailable& e) const { return e.message; }
    std::string operator()(const Failed& e) const {
      return "visual analysis of " + e.path.string() + " failed: " + e.message;
    }
    std::string operator()(const Cancelled&) const { return "visual analysis was cancelled"; }
  };
  return std::visit(Show{}, kind_);
}

void set_bundled_helper(fs::path helper) {
  auto& r = recorded_helper();
  std::lock_guard lock(r.lock);
  if (!r.path) r.path = std::move(helper);
}

std::optional<fs::path> helper_program() { return helper_path(); }

bool available() {
  return helper_path().has_value();
}

Slots::~Slots() {
  if (count_ == 0) return;
  auto& pool = helper_pool();
  {
    std::lock_guard lock(pool.lock);
    pool.in_use = pool.in_use > count_ ? pool.in_use - count_ : 0;
  }
  pool.freed.notify_all();
}

std::optional<Slots> take_slots(std::uint32_t count, const std::function<bool()>& cancelled) {
  auto& pool = helper_pool();
  std::unique_lock lock(pool.lock);
  const auto grant = [&] {
    const std::uint32_t k = std::min(std::max<std::uint32_t>(count, 1), kSlots - pool.in_use);
    pool.in_use += k;
    return Slots(k);
  };
  if (pool.in_use < kSlots) return grant();
  for (;;) {
    if (cancelled && cancelled()) return std::nullopt;
    pool.freed.wait_for(lock, std::chrono::milliseconds(200));
    if (pool.in_use < kSlots) return grant();
  }
}

std::expected<Observation, VisionError> observe(const fs::path& video,
                                                std::uint32_t samples_per_second,
                                                const std::function<bool()>& cancelled) {
  const auto program = helper_path();
  if (!program)
    return std::unexpected(VisionError::Unavailable{
        "Visual analysis is unavailable: the Apple Vision helper wasn't built (it needs Xcode's "
        "Swift tools)."});
  auto slot = take_slots(1, cancelled);
  if (!slot) return std::unexpected(VisionError::Failed{video, "cancelled"});

  auto started =
      start_vision_helper(*program, {video.string(), std::to_string(samples_per_second)});
  if (!started)
    return std::unexpected(
        VisionError::Failed{video, "couldn't start the Vision helper: " + started.error()});
  std::optional<vx_core::background::Adopted> adopted =
      vx_core::background::adopt(static_cast<std::uint32_t>(started->pid));

  std::string err_text;
  std::jthread err_reader([fd = started->err, &err_text] {
    std::string got;
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0)
        got.append(buf, static_cast<std::size_t>(n));
      else if (n < 0 && errno == EINTR)
        continue;
      else
        break;
    }
    ::close(fd);
    if (vx_core::utf8::valid(got)) err_text = std::move(got);
  });

  const auto finish = [&]() -> int {
    helper_close(started->out);
    adopted.reset();  // released before the child is reaped
    const int status = reap_helper(started->pid);
    err_reader.join();
    return status;
  };
  const auto stop = [&] {
    ::kill(-started->pid, SIGKILL);
    ::kill(started->pid, SIGKILL);
    finish();
  };

  Observation seen;
  bool have_info = false, done = false;
  std::string pending;
  char buf[8192];
  bool at_end = false;
  while (!at_end) {
    const ssize_t n = ::read(started->out, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::string why = std::strerror(errno);
      stop();
      return std::unexpected(VisionError::Failed{video, "reading the helper's output: " + why});
    }
    if (n == 0) {
      at_end = true;
      // A last line without its line feed still counts.
      if (pending.empty()) break;
      pending.push_back('\n');
    } else {
      pending.append(buf, static_cast<std::size_t>(n));
    }
    std::size_t from = 0;
    for (std::size_t nl; (nl = pending.find('\n', from)) != std::string::npos; from = nl + 1) {
      std::string_view line(pending.data() + from, nl - from);
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (cancelled && cancelled()) {
        stop();
        return std::unexpected(VisionError::Cancelled{});
      }
      if (!vx_core::utf8::valid(line)) {
        stop();
        return std::unexpected(VisionError::Failed{
            video, "reading the helper's output: stream did not contain valid UTF-8"});
      }
      auto parsed = parse_line(line);
      if (!parsed) {
        stop();
        return std::unexpected(
            VisionError::Failed{video, "unreadable helper output (" + parsed.error() + ")"});
      }
      if (auto* info = std::get_if<Info>(&*parsed)) {
        seen.info = std::move(*info);
        have_info = true;
      } else if (auto* frame = std::get_if<Frame>(&*parsed)) {
        seen.frames.push_back(std::move(*frame));
      } else {
        done = true;
      }
    }
    pending.erase(0, from);
  }

  const int status = finish();
  if (status < 0) return std::unexpected(VisionError::Failed{video, std::strerror(errno)});
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && done) {
    if (!have_info)
      return std::unexpected(VisionError::Failed{video, "no info line from the helper"});
    return seen;
  }
  return std::unexpected(
      VisionError::Failed{video, "the Vision helper stopped: " + helper_trimmed(err_text)});
}

}  // namespace vx_vision
