#include "vx_core/background.hpp"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "background_internal.hpp"
#include "child_process.hpp"

namespace vx_core::background {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kGrace = std::chrono::seconds(1) + std::chrono::nanoseconds(500'000'000);

thread_local bool t_marked = false;

struct State {
  std::mutex mutex;
  std::condition_variable wake;
  std::chrono::nanoseconds stopped_total{0};
  std::optional<Clock::time_point> resume_deadline;
  std::optional<Clock::time_point> paused_since;  // present exactly while a pause is in progress
  std::map<std::uint32_t, ProcessHandle> adopted;
  bool watcher_running = false;
};

// Never destroyed: a detached watcher may still be waiting on it while the
// process exits.
State& state() {
  static State* s = new State;
  return *s;
}

// Sends the signal to the adopted children that are still running; called
// with the lock held, so that freezing and resuming stay ordered with the
// registrations and the pause transitions.
void signal_adopted(const State& s, std::string_view option) {
  std::vector<std::uint32_t> ids;
  for (auto& [pid, handle] : s.adopted)
    if (handle.running()) ids.push_back(pid);
  if (!ids.empty()) run_quietly(signal_command(option, std::move(ids)));
}

// Ends the pause (if one is in progress) and forgets the watcher; lock held.
void end_pause(State& s) {
  if (s.paused_since) {
    s.stopped_total += Clock::now() - *s.paused_since;
    s.paused_since.reset();
    signal_adopted(s, "-CONT");
  }
  s.resume_deadline.reset();
  s.watcher_running = false;
}

bool start_watcher_thread() {
  try {
    std::thread([] {
      // The name is 15 characters, the most the system keeps.
      pthread_setname_np(pthread_self(), "vantrel-bgwatch");
      watch();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

bool is_background() {
  return t_marked;
}

void mark() {
  t_marked = true;
}

Restore::~Restore() {
  t_marked = previous_;
}

std::uint64_t threads(std::uint64_t count) {
  if (!t_marked) return count;
  return std::clamp<std::uint64_t>(count, 1, 2);
}

Command signal_command(std::string_view option, std::vector<std::uint32_t> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  Command c{"/bin/kill", {std::string(option)}};
  for (auto id : ids) c.args.push_back(std::to_string(id));
  return c;
}

std::optional<Adopted> adopt(std::uint32_t pid) {
  if (!t_marked) return std::nullopt;
  // To kill, 0 names this whole process group and an id above INT_MAX can
  // wrap to a negative one (-1: every process we may signal); this
  // process's own id would freeze the application itself.
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX) ||
      pid == static_cast<std::uint32_t>(::getpid()))
    return std::nullopt;

  ProcessHandle handle(pid);
  if (handle.running()) run_quietly({"/usr/bin/renice", {"-n", "10", "-p", std::to_string(pid)}});

  auto& s = state();
  std::lock_guard lock(s.mutex);
  auto it = s.adopted.try_emplace(pid, std::move(handle)).first;
  if (s.paused_since && it->second.running()) run_quietly(signal_command("-STOP", {pid}));
  return Adopted(pid);
}

Adopted& Adopted::operator=(Adopted&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = std::exchange(other.pid_, 0);
  }
  return *this;
}

Adopted::~Adopted() {
  release();
}

void Adopted::release() noexcept {
  if (pid_ == 0) return;
  auto& s = state();
  std::lock_guard lock(s.mutex);
  auto node = s.adopted.extract(std::exchange(pid_, 0));
  if (node && s.paused_since && node.mapped().running())
    run_quietly(signal_command("-CONT", {node.key()}));
}

void playing() {
  playing_with(start_watcher_thread);
}

void playing_with(bool (*start)()) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  auto now = Clock::now();
  s.resume_deadline = now + kGrace;
  if (!s.paused_since) {
    s.paused_since = now;
    signal_adopted(s, "-STOP");
  }
  if (!s.watcher_running) {
    s.watcher_running = true;
    // Without a watcher nothing would ever resume the children: end the
    // pause at once and let the next call try again.
    if (!start()) end_pause(s);
  }
}

void watch() {
  auto& s = state();
  std::unique_lock lock(s.mutex);
  // A later playing() may have moved the deadline while we slept; an early
  // wake-up only means another look.
  while (s.resume_deadline && *s.resume_deadline > Clock::now())
    s.wake.wait_until(lock, *s.resume_deadline);
  end_pause(s);
}

std::chrono::nanoseconds stopped_total() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  auto total = s.stopped_total;
  if (s.paused_since) total += Clock::now() - *s.paused_since;
  return total;
}

}  // namespace vx_core::background
