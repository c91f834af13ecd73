#pragma once
// The runner's rules on arguments: what each argument is to the tool, the
// refusals, the checks and rewrites of every file the tool opens, and the
// fixed prefix. Pure apart from looking at the files named.

#include <cstdint>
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

// What an option is to the tool that reads it.
enum class OptionRole : std::uint8_t {
  Switch,      // takes no value
  Bool,        // takes a value; its "no" form is a switch
  Value,       // takes a value that names nothing the tool opens
  Input,       // its value is an input (-i)
  Format,      // its value is the format of the next input or output (-f)
  ReadsFile,   // its value is a file the tool reads besides its inputs
  WritesFile,  // its value is a file the tool writes besides its outputs
  Refused,     // never passed to the tools
};
struct OptionClass {
  OptionRole role;
  std::string_view reason;  // why, for a refused option
};
// `arg` is an option: it begins with "-", is longer than that and is not "--".
OptionClass classify_option(Tool tool, std::string_view arg);

// Steps before anything starts: the caller's arguments checked and rewritten.
std::expected<std::vector<std::string>, MediaError> rewrite_args(
    Tool tool, const std::vector<std::string>& args, std::string_view stage,
    const std::filesystem::path& path);

// The files that filter graphs open by name, each checked like an input.
std::expected<void, MediaError> check_filter_files(const std::vector<std::filesystem::path>& files,
                                                   std::string_view stage,
                                                   const std::filesystem::path& path);

// The whole command line after the program: fixed prefix and the rewritten
// arguments (thread limits applied for background work).
std::vector<std::string> final_args(Tool tool, std::vector<std::string> rewritten,
                                    bool with_progress);

// Whether a lavfi filter description uses only filters that open no files,
// devices or addresses.
bool lavfi_graph_is_safe(std::string_view graph);

}  // namespace vx_media::sidecar::detail
