// Children start with what they are given and end with the program.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "vx_core/spawn.hpp"

namespace spawn_test {

using namespace std::chrono_literals;
using vx_core::spawn::Redirect;

std::string read_to_end(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  return out;
}

int wait_status(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The child's end when it comes within `limit`; none while it still runs.
std::optional<int> ends_within(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  do {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < until);
  return std::nullopt;
}

TEST(Spawn, TheChildGetsItsDescriptorsEnvironmentAndFolder) {
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  // A descriptor someone opened without close-on-exec stays out of the child.
  int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  vx_core::spawn::Options o;
  o.redirects = {Redirect::nothing(0), Redirect::descriptor(1, out[1]),
                 Redirect::descriptor(2, out[1])};
  o.env = std::vector<std::string>{"GREETING=hello there"};
  o.cwd = "/usr";
  o.search_path = true;
  auto pid = vx_core::spawn::start(
      {"sh", "-c", "echo \"$GREETING\"; pwd; ls /proc/$$/fd | tr '\\n' ' '"}, o);
  ::close(out[1]);
  ::close(leaked);
  ASSERT_TRUE(pid) << pid.error().message();
  const std::string text = read_to_end(out[0]);
  ::close(out[0]);
  const int status = wait_status(*pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The shell holds 0, 1 and 2 and nothing else.
  EXPECT_EQ(text, "hello there\n/usr\n0 1 2 ");
}

TEST(Spawn, AProgramThatCannotStartIsAnError) {
  auto missing = vx_core::spawn::start({"/nonexistent/program"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), std::error_code(ENOENT, std::system_category()));
  auto refused = vx_core::spawn::start({"/etc"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), std::error_code(EACCES, std::system_category()));
}

TEST(Spawn, TheChildOutlivesTheThreadThatAskedForIt) {
  pid_t pid = -1;
  std::thread([&] {
    auto started = vx_core::spawn::start({"/bin/sleep", "30"});
    if (started) pid = *started;
  }).join();
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(ends_within(pid, 300ms)) << "the child ended with the thread";
  ::kill(pid, SIGKILL);
  EXPECT_TRUE(WIFSIGNALED(wait_status(pid)));
}

TEST(Spawn, AKilledProgramTakesItsChildrenWithIt) {
  // Orphans come to this process, so that their end can be waited for.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    ::close(report[0]);
    vx_core::spawn::Options o;
    o.own_group = true;  // out of reach of a kill of the program's group
    auto child = vx_core::spawn::start({"/bin/sleep", "60"}, o);
    pid_t pid = child ? *child : -1;
    (void)!::write(report[1], &pid, sizeof pid);
    for (;;) ::pause();
  }
  ::close(report[1]);
  pid_t child = -1;
  pollfd p{report[0], POLLIN, 0};
  const bool told = ::poll(&p, 1, 10'000) == 1 && ::read(report[0], &child, sizeof child) > 0;
  ::close(report[0]);
  ::kill(program, SIGKILL);
  wait_status(program);
  ASSERT_TRUE(told && child > 0) << "the program did not start its child";

  auto ended = ends_within(child, 5s);
  if (!ended) {
    ::kill(child, SIGKILL);
    wait_status(child);
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_TRUE(ended) << "the child outlived the program";
  EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGKILL);
}

}  // namespace spawn_test
