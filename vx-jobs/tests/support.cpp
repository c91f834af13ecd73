#include "support.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>

#include "vx_core/files.hpp"
#include "vx_test/source_dir.hpp"

namespace fs = std::filesystem;

namespace support {

void TempDir::SetUp() {
  const char* base = std::getenv("VX_TEST_TMP");
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  dir_ = (base ? fs::path(base) : fs::temp_directory_path()) /
         ("vantrel-jobs-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
          info->name());
  fs::remove_all(dir_);
  fs::create_directories(dir_);
}

void TempDir::TearDown() {
  fs::remove_all(dir_);
}

std::string golden(std::string_view name) {
  return read(vx_test::source_dir() / "golden" / name);
}

std::string read(const fs::path& file) {
  auto text = vx_core::files::read_all(file);
  return text ? *text : "(missing)";
}

void write(const fs::path& file, std::string_view text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string b3sum(std::string_view bytes) {
  fs::path file = fs::temp_directory_path() / ("vantrel-b3-" + std::to_string(::getpid()));
  write(file, bytes);
  int out[2];
  if (::pipe(out) != 0) return "(no pipe)";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string path = file.string();
  char* argv[] = {const_cast<char*>("b3sum"), const_cast<char*>("--no-names"), path.data(),
                  nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, "b3sum", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string digest;
  char buf[128];
  for (ssize_t n; spawned == 0 && (n = ::read(out[0], buf, sizeof buf)) > 0;) digest.append(buf, n);
  ::close(out[0]);
  if (spawned == 0) ::waitpid(pid, nullptr, 0);
  fs::remove(file);
  while (!digest.empty() && digest.back() == '\n') digest.pop_back();
  return digest;
}

std::string set_aside_copy(const fs::path& file) {
  const std::string prefix = file.filename().string() + ".corrupt-";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(file.parent_path(), ec))
    if (e.path().filename().string().starts_with(prefix)) return read(e.path());
  return "(none)";
}

std::string with(std::string text, std::string_view from, std::string_view to) {
  auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

vx_media::sidecar::Sidecar media_tools() {
  auto tools = vx_media::sidecar::Sidecar::locate();
  if (!tools) {
    ADD_FAILURE() << tools.error().message();
    std::abort();
  }
  return *tools;
}

}  // namespace support
