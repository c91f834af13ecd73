#pragma once
// The one encoder of a render's video file: its arguments, the pixel format
// the finished file must show and the expected bytes per second (for the
// free-space check). A pure function of the output choice and the probed
// source; it runs no tool.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_render/error.hpp"

namespace vx_render::video {

using vx_core::schema::media::MediaInfo;
using vx_core::schema::media::VideoInfo;

struct Encoder {
  std::vector<std::string> args;  // after the graph and mapping arguments
  std::string label;
  double bytes_per_second = 0;
  std::string pix_fmt;
  friend bool operator==(const Encoder&, const Encoder&) = default;
};

// `choice`: bit 16 HEVC for the social kinds, bits 24..31 the render kind
// (0 social, 1 social keeping HDR, 2 ProRes, 3 source codec, 5 preview).
std::expected<Encoder, RenderError> encoder(std::uint32_t choice, const VideoInfo& video,
                                            const MediaInfo& media, double duration);

// Arguments, label and bits per pixel of ProRes at a profile.
std::tuple<std::vector<std::string>, std::string, double> prores_args(std::uint8_t profile);

// The source's own colour tags as encoder arguments.
std::vector<std::string> source_color_args(const VideoInfo& video);

// A refusal of the source-codec mode, with the advice to export ProRes.
RenderError chroma_error(const std::filesystem::path& path, const std::string& message);

}  // namespace vx_render::video
