#include <fmt/format.h>

#include "vx_render/captions.hpp"

namespace vx_render::video {

std::vector<std::string> Subtitles::strip_args(std::uint32_t width, std::uint32_t height,
                                               std::int64_t rate_num, std::int64_t rate_den,
                                               double x, double y, double box_width,
                                               double box_height, double duration) const {
  std::string graph = fmt::format(
      "[0:v]setparams=colorspace=bt709,{},crop={:.0f}:{:.0f}:{:.0f}:{:.0f},format=rgba[o]",
      caption_strip(*this, ""), box_width, box_height, x, y);
  std::string source = fmt::format("color=c=black:s={}x{}:r={}/{}:d={:.6f}", width, height,
                                   rate_num, rate_den, duration);
  return {"-nostdin",
          "-v",
          "error",
          "-f",
          "lavfi",
          "-i",
          std::move(source),
          "-filter_complex",
          std::move(graph),
          "-map",
          "[o]",
          "-f",
          "rawvideo",
          "-pix_fmt",
          "rgba",
          "pipe:1"};
}

}  // namespace vx_render::video
