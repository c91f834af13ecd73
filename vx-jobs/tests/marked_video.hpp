#pragma once
// The analysed talking video's sound under a plain grey 160 × 90 picture
// with one white 6 × 6 marker, for the tests that follow the marker to see
// how the exported picture was enlarged or moved.

#include <expected>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "vx_media/sidecar.hpp"

namespace marked_video {

inline constexpr int kWidth = 160;
inline constexpr int kHeight = 90;

// Writes the video to `out` with the marker's top left corner at (x, y).
inline std::expected<void, std::string> make(const vx_media::sidecar::Sidecar& tools,
                                             const std::filesystem::path& sound,
                                             const std::filesystem::path& out, int x, int y) {
  namespace sc = vx_media::sidecar;
  sc::RunOptions options;
  options.stage = "making the test pattern";
  auto made = tools.run(sc::Tool::Ffmpeg,
                        {"-nostdin",
                         "-v",
                         "error",
                         "-f",
                         "lavfi",
                         "-i",
                         fmt::format("color=c=gray:s={}x{}:r=25", kWidth, kHeight),
                         "-i",
                         sound.string(),
                         "-shortest",
                         "-vf",
                         fmt::format("drawbox=x={}:y={}:w=6:h=6:color=white:t=fill", x, y),
                         "-c:v",
                         "libx264",
                         "-preset",
                         "ultrafast",
                         "-c:a",
                         "aac",
                         "-b:a",
                         "128k",
                         out.string()},
                        options);
  if (!made) return std::unexpected(made.error().message());
  return {};
}

// The centre of the white pixels of an 8-bit grey picture `width` wide.
struct Spot {
  double x = 0;
  double y = 0;
  int pixels = 0;
};
inline Spot spot(const std::string& grey, int width) {
  Spot s;
  for (std::size_t i = 0; i < grey.size(); ++i)
    if (static_cast<unsigned char>(grey[i]) > 200) {
      s.x += static_cast<double>(static_cast<int>(i) % width) + 0.5;
      s.y += static_cast<double>(static_cast<int>(i) / width) + 0.5;
      ++s.pixels;
    }
  if (s.pixels > 0) s.x /= s.pixels, s.y /= s.pixels;
  return s;
}

}  // namespace marked_video
