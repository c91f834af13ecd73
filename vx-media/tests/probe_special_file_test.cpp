#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "media_fixture.hpp"
#include "vx_media/probe.hpp"

namespace probe_special_file_test {

constexpr std::string_view kReason =
    "a file to hash must be a regular file, not a pipe, device or socket";

std::string refusal(const std::filesystem::path& path) {
  return "[probing] " + path.string() + ": refusing argument \"" + path.string() +
         "\": " + std::string(kReason);
}

// Gives a reader that is stuck opening the pipe a writer that goes away at
// once, so that a regression ends in a failed check rather than a hung suite.
void release_reader(const std::filesystem::path& fifo) {
  for (int i = 0; i < 500; ++i) {
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST(ProbeSpecialFile, NamedPipeIsRefusedInsteadOfWaitedOn) {
  vx_media::testing::TempDir dir;
  auto fifo = dir / "clip.mov";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto tools = vx_media::testing::system_tools();
  vx_media::sidecar::CancelToken cancel;

  auto probing =
      std::async(std::launch::async, [&] { return vx_media::probe::probe(tools, fifo, &cancel); });
  if (probing.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "probing a named pipe still waits for a writer";
    cancel.cancel();
    release_reader(fifo);
  }
  auto info = probing.get();
  ASSERT_FALSE(info);
  EXPECT_EQ(info.error().message(), refusal(fifo));
}

TEST(ProbeSpecialFile, DevicesAreNotHashed) {
  // A device reads like an endless or empty file; neither is a video.
  auto null_device = vx_media::probe::hash_file("/dev/null");
  ASSERT_FALSE(null_device);
  EXPECT_EQ(null_device.error().message(), refusal("/dev/null"));
}

}  // namespace probe_special_file_test
