#include "vx_looks/mask_video.hpp"

#include <fmt/format.h>

namespace vx_jobs::mask_video {

std::vector<std::string> gray_writer_args(std::uint32_t width, std::uint32_t height,
                                          const std::string& rate, int threads,
                                          const std::filesystem::path& output) {
  return {"-nostdin",
          "-v",
          "error",
          "-f",
          "rawvideo",
          "-pix_fmt",
          "gray",
          "-s",
          fmt::format("{}x{}", width, height),
          "-r",
          rate,
          "-i",
          "pipe:0",
          "-c:v",
          "ffv1",
          "-level",
          "3",
          "-threads",
          std::to_string(threads),
          "-f",
          "matroska",
          output.string()};
}

}  // namespace vx_jobs::mask_video
