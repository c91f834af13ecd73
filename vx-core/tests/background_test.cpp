#include "vx_core/background.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "background_internal.hpp"
#include "child_process.hpp"

namespace background_test {

namespace bg = vx_core::background;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Args = std::vector<std::string>;

// A real child process that sleeps until the test ends it.
class Child {
 public:
  Child() {
    char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("60"), nullptr};
    if (posix_spawnp(&pid_, "sleep", nullptr, nullptr, argv, environ) != 0) pid_ = 0;
  }
  ~Child() { end(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }
  // Kills and reaps the child.
  void end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
};

struct ProcStat {
  char state = '?';  // 'T': stopped by a signal
  long nice = 0;
};

// Reads the state and nice value from /proc/PID/stat; the command name in
// parentheses may hold spaces, so fields are counted after the last ')'.
ProcStat proc_stat(std::uint32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ProcStat st;
  auto close = text.rfind(')');
  if (close == std::string::npos) return st;
  std::istringstream rest(text.substr(close + 1));
  std::string field;
  rest >> st.state;
  for (int i = 4; i < 19 && rest >> field; ++i) {
  }
  rest >> st.nice;
  return st;
}

bool stopped(std::uint32_t pid) {
  return proc_stat(pid).state == 'T';
}

// Polls until `done` holds; a loaded machine may take a while to deliver a
// signal or schedule the watcher, so the deadline is generous.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Waits for any pause left over from an earlier test: the total stops
// growing once no pause is in progress.
void wait_no_pause() {
  ASSERT_TRUE(eventually([] {
    auto a = bg::stopped_total();
    std::this_thread::sleep_for(20ms);
    return bg::stopped_total() == a;
  }));
}

// Runs `fn` on a fresh thread marked as background work.
template <class F>
auto on_marked_thread(F fn) {
  std::optional<std::invoke_result_t<F>> result;
  std::thread([&] {
    bg::mark();
    result.emplace(fn());
  }).join();
  return std::move(*result);
}

std::optional<bg::Adopted> adopt_in_background(std::uint32_t pid) {
  return on_marked_thread([pid] { return bg::adopt(pid); });
}

TEST(Background, UnmarkedThreadIsLeftAlone) {
  Child child;
  ASSERT_NE(child.pid(), 0u);
  long nice_before = proc_stat(child.pid()).nice;
  EXPECT_FALSE(bg::is_background());
  EXPECT_FALSE(bg::adopt(child.pid()));
  EXPECT_EQ(proc_stat(child.pid()).nice, nice_before);
  for (std::uint64_t n : {0u, 1u, 2u, 16u}) EXPECT_EQ(bg::threads(n), n);
  Args args{"-i", "a.mov", "-threads", "8", "out.mp4"};
  EXPECT_EQ(bg::limit_ffmpeg_threads(args), args);
  auto cmd = bg::command("/usr/bin/ffmpeg", args);
  EXPECT_EQ(cmd.program, "/usr/bin/ffmpeg");
  EXPECT_EQ(cmd.args, args);
}

TEST(Background, MarkingIsPerThreadAndCapsThreads) {
  std::thread([] {
    bg::mark();
    EXPECT_TRUE(bg::is_background());
    std::pair<std::uint64_t, std::uint64_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {16, 2}};
    for (auto [in, out] : cases) EXPECT_EQ(bg::threads(in), out) << in;
    bool child_marked = true;
    std::thread([&] { child_marked = bg::is_background(); }).join();
    EXPECT_FALSE(child_marked);
  }).join();
  EXPECT_FALSE(bg::is_background());
}

TEST(Background, ScopeRestoresThePreviousMarking) {
  std::thread([] {
    auto fails = [] {
      EXPECT_TRUE(bg::is_background());
      throw std::runtime_error("step failed");
    };
    EXPECT_THROW(bg::scope(fails), std::runtime_error);
    EXPECT_FALSE(bg::is_background());
    EXPECT_EQ(bg::scope([] { return bg::threads(8); }), 2u);
    EXPECT_FALSE(bg::is_background());
    bg::mark();
    EXPECT_THROW(bg::scope(fails), std::runtime_error);
    EXPECT_TRUE(bg::is_background());
  }).join();
}

TEST(Background, LimitsFfmpegThreadsOnMarkedThread) {
  struct Case {
    Args in, out;
  } cases[] = {
      {{"-hide_banner", "-i", "a.mov", "-c:v", "libx264", "out.mp4"},
       {"-filter_threads", "2", "-filter_complex_threads", "2", "-hide_banner", "-threads", "2",
        "-i", "a.mov", "-c:v", "libx264", "-threads", "2", "out.mp4"}},
      {{"-threads", "0", "-i", "a.mov", "-threads", "8", "out.mp4"},
       {"-filter_threads", "2", "-filter_complex_threads", "2", "-threads", "2", "-i", "a.mov",
        "-threads", "2", "out.mp4"}},
      {{"-threads", "1", "-i", "a.mov", "out.mp4"},
       {"-filter_threads", "2", "-filter_complex_threads", "2", "-threads", "1", "-i", "a.mov",
        "-threads", "2", "out.mp4"}},
      {{"-filter_complex_threads", "8", "-i", "a.mov", "-filter_complex", "[0:v]null", "out.mp4"},
       {"-filter_threads", "2", "-filter_complex_threads", "2", "-threads", "2", "-i", "a.mov",
        "-filter_complex", "[0:v]null", "-threads", "2", "out.mp4"}},
      {{"-i", "a.mov", "-i", "b.wav", "out.mp4"},
       {"-filter_threads", "2", "-filter_complex_threads", "2", "-threads", "2", "-i", "a.mov",
        "-threads", "2", "-i", "b.wav", "-threads", "2", "out.mp4"}},
      {{"-version"}, {"-filter_threads", "2", "-filter_complex_threads", "2", "-version"}},
      {{}, {}},
      {{"-threads", "+2", "-i", "a", "-threads", "02", "o"},
       {"-filter_threads", "2", "-filter_complex_threads", "2", "-threads", "+2", "-i", "a",
        "-threads", "02", "o"}},
      {{"-threads", "-1", "-i", "a", "-threads", "two", "o"},
       {"-filter_threads", "2", "-filter_complex_threads", "2", "-threads", "2", "-i", "a",
        "-threads", "2", "o"}},
      {{"-i", "a", "-threads", "3", "-threads", "99999999999999999999", "o"},
       {"-filter_threads", "2", "-filter_complex_threads", "2", "-threads", "2", "-i", "a",
        "-threads", "2", "-threads", "2", "o"}},
      // "-i" and "-threads" in the last place are ordinary (output) arguments.
      {{"-i", "a", "-i"},
       {"-filter_threads", "2", "-filter_complex_threads", "2", "-threads", "2", "-i", "a",
        "-threads", "2", "-i"}},
      {{"-threads"}, {"-filter_threads", "2", "-filter_complex_threads", "2", "-threads"}},
  };
  std::thread([&] {
    bg::mark();
    for (auto& c : cases)
      EXPECT_EQ(bg::limit_ffmpeg_threads(c.in), c.out) << ::testing::PrintToString(c.in);
    auto cmd = bg::command("/usr/bin/ffmpeg", cases[0].in);
    EXPECT_EQ(cmd.program, "/usr/bin/ffmpeg");
    EXPECT_EQ(cmd.args, cases[0].out);
  }).join();
}

TEST(Background, SignalsGoToOneKillRunInAscendingOrder) {
  auto c = bg::signal_command("-STOP", {812, 97});
  EXPECT_EQ(c.program, "/bin/kill");
  EXPECT_EQ(c.args, (Args{"-STOP", "97", "812"}));
}

TEST(Background, RefusesIdsThatCannotNameAChild) {
  for (std::uint32_t pid : {0u, static_cast<std::uint32_t>(::getpid()), 0x80000000u, 0xffffffffu})
    EXPECT_FALSE(adopt_in_background(pid)) << pid;
}

TEST(Background, HandleSeesTheProcessEnd) {
  Child child;
  bg::ProcessHandle handle(child.pid());
  EXPECT_TRUE(handle.running());
  ::kill(static_cast<pid_t>(child.pid()), SIGKILL);
  // Ended but not reaped yet, then reaped (its id is free for reuse).
  EXPECT_TRUE(eventually([&] { return !handle.running(); }));
  std::uint32_t pid = child.pid();
  child.end();
  EXPECT_FALSE(handle.running());
  EXPECT_FALSE(bg::ProcessHandle(pid).running());

  // A thread's id is not a process of its own.
  std::promise<pid_t> tid;
  std::promise<void> done;
  std::thread thread([&] {
    tid.set_value(::gettid());
    done.get_future().wait();
  });
  EXPECT_FALSE(bg::ProcessHandle(static_cast<std::uint32_t>(tid.get_future().get())).running());
  done.set_value();
  thread.join();
}

TEST(Background, PauseFreezesAdoptedChildrenAndResumesAfterGrace) {
  wait_no_pause();
  Child a, b;
  ASSERT_NE(a.pid(), 0u);
  ASSERT_NE(b.pid(), 0u);
  const auto total_before = bg::stopped_total();

  auto guard_a = adopt_in_background(a.pid());
  ASSERT_TRUE(guard_a);
  EXPECT_EQ(guard_a->pid(), a.pid());
  EXPECT_EQ(proc_stat(a.pid()).nice, 10);  // reniced before adopt returns
  EXPECT_FALSE(stopped(a.pid()));

  auto play_at = Clock::now();
  bg::playing();
  EXPECT_TRUE(eventually([&] { return stopped(a.pid()); }));

  // A child adopted during the pause is frozen at once.
  auto guard_b = adopt_in_background(b.pid());
  ASSERT_TRUE(guard_b);
  EXPECT_TRUE(eventually([&] { return stopped(b.pid()); }));
  EXPECT_EQ(proc_stat(b.pid()).nice, 10);

  // The running pause counts in the total.
  auto during = bg::stopped_total();
  std::this_thread::sleep_for(30ms);
  EXPECT_GE(bg::stopped_total() - during, 30ms);

  // Releasing a child during the pause resumes it alone. A fresh call first,
  // so that a slow machine cannot let the pause run out meanwhile.
  play_at = Clock::now();
  bg::playing();
  guard_b.reset();
  EXPECT_TRUE(eventually([&] { return !stopped(b.pid()); }));
  EXPECT_TRUE(stopped(a.pid()));

  EXPECT_TRUE(eventually([&] { return !stopped(a.pid()); }));
  EXPECT_GE(Clock::now() - play_at, 1500ms);

  auto total = bg::stopped_total();
  EXPECT_GE(total - total_before, 1500ms);
  EXPECT_LT(total - total_before, 10s);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(bg::stopped_total(), total);  // no pause: the total stands still
  guard_a.reset();
}

TEST(Background, RepeatedPlayingKeepsChildrenFrozen) {
  wait_no_pause();
  Child child;
  auto guard = adopt_in_background(child.pid());
  ASSERT_TRUE(guard);
  const auto total_before = bg::stopped_total();

  bg::playing();
  ASSERT_TRUE(eventually([&] { return stopped(child.pid()); }));
  const auto first = Clock::now();
  auto last = first;
  while (Clock::now() - first < 3s) {
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(stopped(child.pid()));
    last = Clock::now();
    bg::playing();
  }
  EXPECT_TRUE(stopped(child.pid()));
  EXPECT_TRUE(eventually([&] { return !stopped(child.pid()); }));
  EXPECT_GE(Clock::now() - last, 1500ms);
  auto grown = bg::stopped_total() - total_before;
  EXPECT_GE(grown, (last - first) + 1500ms);
  EXPECT_LT(grown, (last - first) + 10s);
}

TEST(Background, NoWatcherMeansNoPauseIsLeftRunning) {
  wait_no_pause();
  Child child;
  auto guard = adopt_in_background(child.pid());
  ASSERT_TRUE(guard);

  bg::playing_with([] { return false; });
  EXPECT_FALSE(stopped(child.pid()));
  auto total = bg::stopped_total();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(bg::stopped_total(), total);

  // The next call starts a pause with a watcher as usual.
  bg::playing();
  EXPECT_TRUE(eventually([&] { return stopped(child.pid()); }));
  EXPECT_TRUE(eventually([&] { return !stopped(child.pid()); }));
}

}  // namespace background_test
