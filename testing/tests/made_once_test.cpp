// Fixtures made once and shared: several processes asking at once get one
// folder made by one of them, a failed making leaves nothing behind, and the
// next asker makes it again.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "vx_test/made_once.hpp"

namespace made_once_test {

namespace fs = std::filesystem;

std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::size_t lines(const fs::path& file) {
  const std::string text = read_text(file);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A folder of its own stands for the build's test folder while each test runs.
class MadeOnce : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("VX_TEST_TMP");
    if (base) before_ = base;
    std::random_device rd;
    root_ = fs::path(base && *base ? base : fs::temp_directory_path().string()) /
            ("vantrel-made-once-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(root_);
    ::setenv("VX_TEST_TMP", root_.c_str(), 1);
  }
  void TearDown() override {
    if (before_)
      ::setenv("VX_TEST_TMP", before_->c_str(), 1);
    else
      ::unsetenv("VX_TEST_TMP");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // What is left beside the fixtures: folders and lock files.
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(root_ / "vantrel-made-once"))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root_;
  std::optional<std::string> before_;
};

// Makes a fixture that takes a while, noting each making in `log`.
bool slow_make(const fs::path& into, const fs::path& log) {
  std::ofstream(log, std::ios::app) << ::getpid() << "\n";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::ofstream(into / "data.txt") << "made";
  return true;
}

TEST_F(MadeOnce, ProcessesAskingAtOnceShareWhatOneOfThemMade) {
  const fs::path log = root_ / "makings.txt";
  std::vector<pid_t> children;
  for (int k = 0; k < 4; ++k) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const auto got =
          vx_test::made_once("shared", [&](const fs::path& into) { return slow_make(into, log); });
      std::ofstream(root_ / ("got-" + std::to_string(k))) << (got ? got->string() : "none");
      ::_exit(got && read_text(*got / "data.txt") == "made" ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // One making; every process was given the same finished folder.
  EXPECT_EQ(lines(log), 1u);
  const std::string first = read_text(root_ / "got-0");
  ASSERT_TRUE(fs::is_directory(first)) << first;
  for (int k = 1; k < 4; ++k) EXPECT_EQ(read_text(root_ / ("got-" + std::to_string(k))), first);
  EXPECT_EQ(fs::path(first).parent_path(), root_ / "vantrel-made-once");

  // This process finds it made too, and nothing half made is left.
  const auto again =
      vx_test::made_once("shared", [&](const fs::path& into) { return slow_make(into, log); });
  ASSERT_TRUE(again);
  EXPECT_EQ(again->string(), first);
  EXPECT_EQ(lines(log), 1u);
  const std::string name = fs::path(first).filename().string();
  EXPECT_EQ(entries(), (std::vector<std::string>{name, name + ".lock"}));
}

TEST_F(MadeOnce, AFailedMakingLeavesNothingAndTheNextAskerMakesIt) {
  int makings = 0;
  const auto failed = vx_test::made_once("fragile", [&](const fs::path& into) {
    ++makings;
    std::ofstream(into / "half.txt") << "half";
    return false;
  });
  EXPECT_FALSE(failed);
  ASSERT_EQ(entries().size(), 1u);  // the lock file alone
  EXPECT_TRUE(entries()[0].ends_with(".lock")) << entries()[0];

  const auto made = vx_test::made_once("fragile", [&](const fs::path& into) {
    ++makings;
    std::ofstream(into / "whole.txt") << "whole";
    return true;
  });
  ASSERT_TRUE(made);
  EXPECT_EQ(makings, 2);
  EXPECT_EQ(read_text(*made / "whole.txt"), "whole");
  EXPECT_FALSE(fs::exists(*made / "half.txt"));
}

TEST_F(MadeOnce, EachNameIsAFixtureOfItsOwn) {
  const auto a = vx_test::made_once("first", [](const fs::path& into) {
    std::ofstream(into / "which.txt") << "first";
    return true;
  });
  const auto b = vx_test::made_once("second", [](const fs::path& into) {
    std::ofstream(into / "which.txt") << "second";
    return true;
  });
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(read_text(*a / "which.txt"), "first");
  EXPECT_EQ(read_text(*b / "which.txt"), "second");
}

}  // namespace made_once_test
