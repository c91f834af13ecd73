#pragma once
// The colour at one place of a decoded video frame, for tests that check
// what an export drew.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "vx_media/sidecar.hpp"

namespace frame_pixel {

using Rgb = std::array<int, 3>;

// The colour of the pixel (x, y) of the frame shown at `seconds` (a square
// of two, as 4:2:0 pictures are cut).
inline Rgb pixel(const vx_media::sidecar::Sidecar& tools, const std::filesystem::path& file,
                 double seconds, int x, int y) {
  vx_media::sidecar::RunOptions options;
  options.stage = "reading a frame";
  auto frame = tools.run(vx_media::sidecar::Tool::Ffmpeg,
                         {"-v", "error", "-ss", std::to_string(seconds), "-i", file.string(), "-vf",
                          "crop=2:2:" + std::to_string(x) + ":" + std::to_string(y), "-frames:v",
                          "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
                         options);
  if (!frame || frame->stdout_bytes.size() != 12) {
    ADD_FAILURE() << "no frame at " << seconds << (frame ? "" : frame.error().message());
    return {};
  }
  const auto& b = frame->stdout_bytes;
  return {static_cast<unsigned char>(b[0]), static_cast<unsigned char>(b[1]),
          static_cast<unsigned char>(b[2])};
}

inline bool near(const Rgb& got, const Rgb& want, int tolerance = 40) {
  for (int k = 0; k < 3; ++k)
    if (std::abs(got[k] - want[k]) > tolerance) return false;
  return true;
}

}  // namespace frame_pixel
