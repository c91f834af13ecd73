#pragma once
// How a source's pixels are read and what colour metadata leaves a render:
// the rotation undone, an HDR source brought to SDR for outputs that do not
// keep HDR, the matrix the first scale must assume, and HDR side data
// removed from a graph's frames. Renders run ffmpeg with "-noautorotate", so
// rotation is applied here and nowhere else.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_render/error.hpp"

namespace vx_render::video {

using vx_core::schema::media::VideoInfo;

// "Sdr", "Hlg", "Pq", "DolbyVision".
std::string_view hdr_name(vx_core::schema::media::Hdr hdr);

// PQ by transfer "smpte2084" or, without a known transfer, by the HDR kind;
// HLG otherwise (also for Dolby Vision).
bool transfer_is_pq(const VideoInfo& video);

// The tone-mapping tables of HDR sources, owned by the tone-mapping code.
struct ToneMapping {
  // The cached HDR-to-SDR table for PQ (true) or HLG (false).
  std::function<std::expected<std::filesystem::path, std::error_code>(bool pq)> ensure_lut;
  // The filters that bring the source to SDR through that table.
  std::function<std::string(const VideoInfo&, const std::filesystem::path&)> sdr_rgb_filter;
};

struct Orientation {
  std::string chain;          // starts "[cat]"; ends with "," when anything follows it
  std::string scale_options;  // for the caller's first scale filter
};

// `quiet` keeps the note about the conversion out of `notes`.
std::expected<Orientation, RenderError> orientation_chain(const VideoInfo& video, bool source_hdr,
                                                          bool keep_hdr, bool quiet,
                                                          std::vector<std::string>& notes,
                                                          const ToneMapping& tone);

// The source's matrix and range as ffmpeg's scale filter names them.
std::pair<std::string, std::string> source_matrix_range(const VideoInfo& video);

// Deletes HDR and Dolby Vision side data just before the graph's last "[v]".
std::string strip_hdr_side_data(const std::string& graph);

}  // namespace vx_render::video
