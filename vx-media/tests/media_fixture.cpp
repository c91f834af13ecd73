#include "media_fixture.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

extern char** environ;

namespace vx_media::testing {

TempDir::TempDir() {
  const char* root = std::getenv("VX_TEST_TMP");
  std::filesystem::path base = root ? root : std::filesystem::temp_directory_path().string();
  std::filesystem::create_directories(base);
  std::string pattern = (base / "vantrel-media-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  // The runner refuses files in folders reached through a symbolic link, so
  // tests see the folder by its resolved name wherever the build lives.
  path_ = std::filesystem::canonical(pattern);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

sidecar::Sidecar system_tools() {
  return sidecar::Sidecar("/usr/bin/ffmpeg", "/usr/bin/ffprobe");
}

int run_program(const std::vector<std::string>& argv) {
  std::vector<char*> c;
  for (const auto& a : argv) c.push_back(const_cast<char*>(a.c_str()));
  c.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, c[0], &fa, nullptr, c.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::filesystem::path make_media(const std::filesystem::path& out, std::vector<std::string> args) {
  std::vector<std::string> argv{"/usr/bin/ffmpeg", "-hide_banner", "-nostdin", "-v", "error"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(out.string());
  EXPECT_EQ(run_program(argv), 0) << "making " << out;
  return out;
}

std::filesystem::path make_lossless_picture(const std::filesystem::path& out,
                                            const std::string& lavfi_source) {
  return make_media(out, {"-f",
                          "lavfi",
                          "-i",
                          lavfi_source,
                          "-c:v",
                          "libx264",
                          "-qp",
                          "0",
                          "-g",
                          "30",
                          "-pix_fmt",
                          "yuv420p",
                          "-color_primaries",
                          "bt709",
                          "-color_trc",
                          "bt709",
                          "-colorspace",
                          "bt709",
                          "-color_range",
                          "tv"});
}

std::filesystem::path write_script(const std::filesystem::path& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body + "\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

sidecar::Sidecar fake_tools(const std::filesystem::path& script) {
  return sidecar::Sidecar(script, script);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vx_media::testing
