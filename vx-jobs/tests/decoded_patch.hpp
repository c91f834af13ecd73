#pragma once
// The pixels of a small patch of one decoded frame of an exported file, as
// the tests of rendered exports read them back.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "vx_media/sidecar.hpp"

namespace decoded_patch {

// The w × h pixels at (x, y) of the frame shown at `seconds`, in `pix_fmt`
// ("rgb24", "gray"); empty, with a test failure, when there is no such
// frame.
inline std::string patch(const vx_media::sidecar::Sidecar& tools, const std::filesystem::path& file,
                         double seconds, int x, int y, int w, int h, const std::string& pix_fmt,
                         std::size_t bytes) {
  vx_media::sidecar::RunOptions options;
  options.stage = "reading a frame";
  auto frame = tools.run(vx_media::sidecar::Tool::Ffmpeg,
                         {"-v", "error", "-ss", std::to_string(seconds), "-i", file.string(), "-vf",
                          "crop=" + std::to_string(w) + ":" + std::to_string(h) + ":" +
                              std::to_string(x) + ":" + std::to_string(y),
                          "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", pix_fmt, "-"},
                         options);
  if (!frame || frame->stdout_bytes.size() != bytes) {
    ADD_FAILURE() << "no frame at " << seconds << (frame ? "" : frame.error().message());
    return {};
  }
  return std::move(frame->stdout_bytes);
}

}  // namespace decoded_patch
