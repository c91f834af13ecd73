#pragma once
// The colour a viewer sees at one place of a rendered file, for the export
// tests that check what was drawn where.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <cstddef>
#include <string>

#include "vx_media/sidecar.hpp"

namespace decoded_pixel {

using Rgb = std::array<int, 3>;

// The w × h pixels at (x, y) of the frame shown at `seconds`, in `pix_fmt`
// ("rgb24", "gray"); empty, with a test failure, when there is no such
// frame or it is not `bytes` long.
inline std::string patch(const vx_media::sidecar::Sidecar& tools, const std::filesystem::path& file,
                         double seconds, int x, int y, int w, int h, const std::string& pix_fmt,
                         std::size_t bytes) {
  namespace sc = vx_media::sidecar;
  sc::RunOptions options;
  options.stage = "reading a frame";
  auto frame = tools.run(sc::Tool::Ffmpeg,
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

// The colour of the 2 × 2 square at (x, y) of the frame shown at `seconds`
// (a square of two, as 4:2:0 pictures are cut).
inline Rgb at(const vx_media::sidecar::Sidecar& tools, const std::filesystem::path& file,
              double seconds, int x, int y) {
  const auto b = patch(tools, file, seconds, x, y, 2, 2, "rgb24", 12);
  if (b.empty()) return {};
  return {static_cast<unsigned char>(b[0]), static_cast<unsigned char>(b[1]),
          static_cast<unsigned char>(b[2])};
}

// Within 40 of each channel by default: what survives scaling and 4:2:0
// colour.
inline bool near(const Rgb& got, const Rgb& want, int tolerance = 40) {
  for (int k = 0; k < 3; ++k)
    if (std::abs(got[k] - want[k]) > tolerance) return false;
  return true;
}

}  // namespace decoded_pixel
