#include "vx_render/orientation.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

namespace vx_render::video {

using vx_core::schema::media::Hdr;

std::string_view hdr_name(Hdr hdr) {
  switch (hdr) {
    case Hdr::Sdr:
      return "Sdr";
    case Hdr::Hlg:
      return "Hlg";
    case Hdr::Pq:
      return "Pq";
    case Hdr::DolbyVision:
      return "DolbyVision";
  }
  return "Sdr";
}

bool transfer_is_pq(const VideoInfo& video) {
  if (video.color.transfer == "smpte2084") return true;
  if (video.color.transfer == "arib-std-b67") return false;
  return video.hdr == Hdr::Pq;
}

std::expected<Orientation, RenderError> orientation_chain(const VideoInfo& video, bool source_hdr,
                                                          bool keep_hdr, bool quiet,
                                                          std::vector<std::string>& notes,
                                                          const ToneMapping& tone) {
  Orientation out{"[cat]", {}};
  switch (video.rotation_deg) {
    case 90:
      out.chain += "transpose=cclock,";
      break;
    case 180:
      out.chain += "hflip,vflip,";
      break;
    case 270:
      out.chain += "transpose=clock,";
      break;
    default:
      break;
  }
  if (source_hdr && !keep_hdr) {
    auto lut = tone.ensure_lut(transfer_is_pq(video));
    if (!lut)
      return std::unexpected(RenderError::Io{"writing the tone-mapping LUT", lut.error(),
                                             std::filesystem::temp_directory_path()});
    if (!quiet) {
      std::string kind(hdr_name(video.hdr));
      std::transform(kind.begin(), kind.end(), kind.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
      notes.push_back(
          lut->filename().native().starts_with("apple_")
              ? fmt::format("This {} HDR video was converted to SDR for the social preset, the way "
                            "Photos and QuickTime show it in SDR.",
                            kind)
              : fmt::format("This {} HDR video was converted to SDR for the social preset; colors "
                            "will look different from the original.",
                            kind));
    }
    out.chain += tone.sdr_rgb_filter(video, *lut) +
                 ",scale=out_color_matrix=bt709:out_range=limited,format=yuv420p,setparams=color_"
                 "primaries=bt709:color_trc=bt709:colorspace=bt709:range=tv,";
  }
  if (video.color.matrix && !source_hdr) {
    const std::string& m = *video.color.matrix;
    if (m == "fcc")
      out.scale_options = ":in_color_matrix=fcc:out_color_matrix=bt709";
    else if (m == "bt470bg" || m == "smpte170m")
      out.scale_options = ":in_color_matrix=bt601:out_color_matrix=bt709";
    else if (m == "smpte240m")
      out.scale_options = ":in_color_matrix=smpte240m:out_color_matrix=bt709";
  }
  return out;
}

std::pair<std::string, std::string> source_matrix_range(const VideoInfo& video) {
  std::string matrix = "bt709";
  if (const auto& m = video.color.matrix) {
    if (*m == "fcc")
      matrix = "fcc";
    else if (*m == "bt470bg" || *m == "smpte170m")
      matrix = "bt601";
    else if (*m == "smpte240m")
      matrix = "smpte240m";
    else if (*m == "bt2020c" || *m == "bt2020nc")
      matrix = "bt2020";
  }
  return {matrix, video.color.range == "pc" ? "full" : "limited"};
}

std::string strip_hdr_side_data(const std::string& graph) {
  const auto at = graph.rfind("[v]");
  if (at == std::string::npos) return graph;
  return graph.substr(0, at) +
         "[v_hdrmeta];[v_hdrmeta]sidedata=mode=delete:type=AMBIENT_VIEWING_ENVIRONMENT,sidedata="
         "mode="
         "delete:type=MASTERING_DISPLAY_METADATA,sidedata=mode=delete:type=CONTENT_LIGHT_LEVEL,"
         "sidedata=mode=delete:type=DOVI_METADATA,sidedata=mode=delete:type=DOVI_RPU_BUFFER[v]" +
         graph.substr(at + 3);
}

}  // namespace vx_render::video
