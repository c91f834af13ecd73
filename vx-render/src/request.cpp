#include "vx_render/request.hpp"

#include <algorithm>

namespace vx_render::video {

bool is_social(RenderKind kind) {
  return kind == RenderKind::Social || kind == RenderKind::SocialHdr;
}

bool is_file_kind(RenderKind kind) {
  return kind == RenderKind::ProRes || kind == RenderKind::SourceCodec;
}

Choice unpack_choice(std::uint32_t choice) {
  return {static_cast<std::uint16_t>(std::min<std::uint32_t>(choice & 0xffffu, 1000)),
          ((choice >> 16) & 1u) != 0, static_cast<RenderKind>(choice >> 24)};
}

std::uint32_t pack_choice(const Choice& c) {
  return std::uint32_t{c.crop_permille} | (c.hevc ? 1u << 16 : 0u) |
         (std::uint32_t(static_cast<std::uint8_t>(c.kind)) << 24);
}

HdrClass hdr_class(const VideoInfo& video) {
  using vx_core::schema::media::Hdr;
  if (video.color.transfer == "smpte2084") return HdrClass::Pq;
  if (video.color.transfer == "arib-std-b67") return HdrClass::Hlg;
  switch (video.hdr) {
    case Hdr::Sdr:
      return HdrClass::Sdr;
    case Hdr::Pq:
      return HdrClass::Pq;
    case Hdr::Hlg:
    case Hdr::DolbyVision:
      return HdrClass::Hlg;
  }
  return HdrClass::Sdr;
}

}  // namespace vx_render::video
