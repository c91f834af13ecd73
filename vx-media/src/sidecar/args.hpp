#pragma once
// The runner's rules on arguments: refusals, the input checks and rewrites,
// and the fixed prefix. Pure apart from looking at the input files.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "vx_media/error.hpp"
#include "vx_media/sidecar.hpp"

namespace vx_media::sidecar::detail {

inline constexpr std::string_view kFormatWhitelist =
    "mov,matroska,webm,avi,mpegts,mxf,wav,w64,flac,mp3,aiff,aac,ogg,caf,nut,image2,png_pipe,"
    "jpeg_pipe,webp_pipe,tiff_pipe,gif,mjpeg";

// Steps before anything starts: the caller's arguments checked and rewritten.
std::expected<std::vector<std::string>, MediaError> rewrite_args(
    Tool tool, const std::vector<std::string>& args, std::string_view stage,
    const std::filesystem::path& path);

// The whole command line after the program: fixed prefix and the rewritten
// arguments (thread limits applied for background work).
std::vector<std::string> final_args(Tool tool, std::vector<std::string> rewritten,
                                    bool with_progress);

// Whether a lavfi filter description uses only filters that open no files,
// devices or addresses.
bool lavfi_graph_is_safe(std::string_view graph);

}  // namespace vx_media::sidecar::detail
