#pragma once
// The media tools beside the test program, and clips made by the system's
// ffmpeg for the tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "speech_fixture.hpp"
#include "vx_media/sidecar.hpp"

namespace media_tools {

inline vx_media::sidecar::Sidecar tools() {
  auto t = vx_media::sidecar::Sidecar::locate();
  if (!t) {
    ADD_FAILURE() << t.error().message();
    std::abort();
  }
  return *t;
}

// Runs ffmpeg with these inputs and options, writing `out`.
inline void make(const std::filesystem::path& out,
                 std::initializer_list<std::string> inputs_and_options) {
  std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error", "-y"};
  argv.insert(argv.end(), inputs_and_options);
  argv.push_back(out.string());
  vx_acoustic::testing::must_run(argv);
}

}  // namespace media_tools
