// How ffmpeg and ffprobe read their command lines. A tool takes the argument
// after an option as that option's value unless the option is one of its
// switches; an option the tool does not know itself is a codec, format or
// filter option and always has a value. An argument that is neither an option
// nor a value is an output of ffmpeg and the input of ffprobe.
//
// A switch missing here would hide the argument after it from the checks, so
// the switch rows follow what the tools answer to each option they list
// ("Missing argument for option" or not), plus the switches of later releases.

#include <algorithm>
#include <span>

#include "args.hpp"

namespace vx_media::sidecar::detail {
namespace {

struct OptionRow {
  std::string_view name;
  OptionRole role;
  std::string_view reason = {};
};

constexpr std::string_view kOptionReasonProgress =
    "progress is managed by Sidecar; pass RunOptions::on_progress";
constexpr std::string_view kOptionReasonOverwrite =
    "never overwrite; write <name>.part and rename after verification";
constexpr std::string_view kOptionReasonGraphFile =
    "a filter source is given with -i; it may not be read from a file";
constexpr std::string_view kOptionReasonFromFile =
    "only a plain value or a filter graph may be read from a file, never an input, an output or "
    "a format";

using R = OptionRole;

// Both tools: information that ends the run, logging, and the runner's rules.
constexpr OptionRow kBothToolsOptions[] = {
    {"L", R::Switch},
    {"h", R::Switch},
    {"?", R::Switch},
    {"help", R::Switch},
    {"-help", R::Switch},
    {"version", R::Switch},
    {"buildconf", R::Switch},
    {"formats", R::Switch},
    {"muxers", R::Switch},
    {"demuxers", R::Switch},
    {"devices", R::Switch},
    {"codecs", R::Switch},
    {"decoders", R::Switch},
    {"encoders", R::Switch},
    {"bsfs", R::Switch},
    {"protocols", R::Switch},
    {"filters", R::Switch},
    {"pix_fmts", R::Switch},
    {"layouts", R::Switch},
    {"sample_fmts", R::Switch},
    {"dispositions", R::Switch},
    {"colors", R::Switch},
    {"sources", R::Switch},
    {"sinks", R::Switch},
    {"report", R::Switch},
    {"hide_banner", R::Switch},
    {"bitexact", R::Switch},
    {"find_stream_info", R::Switch},
    {"i", R::Input},
    {"f", R::Format},
    {"progress", R::Refused, kOptionReasonProgress},
    {"y", R::Refused, kOptionReasonOverwrite},
    {"graph_file", R::Refused, kOptionReasonGraphFile},
};

constexpr OptionRow kFfmpegOptions[] = {
    {"hwaccels", R::Switch},
    {"n", R::Switch},
    {"ignore_unknown", R::Switch},
    {"copy_unknown", R::Switch},
    {"recast_media", R::Switch},
    {"stats", R::Switch},
    {"benchmark", R::Switch},
    {"benchmark_all", R::Switch},
    {"stdin", R::Switch},
    {"dump", R::Switch},
    {"hex", R::Switch},
    {"copyts", R::Switch},
    {"start_at_zero", R::Switch},
    {"xerror", R::Switch},
    {"auto_conversion_filters", R::Switch},
    {"debug_ts", R::Switch},
    {"psnr", R::Switch},
    {"vstats", R::Switch},
    {"qphist", R::Switch},
    {"accurate_seek", R::Switch},
    {"re", R::Switch},
    {"shortest", R::Switch},
    {"copyinkf", R::Switch},
    {"vn", R::Switch},
    {"an", R::Switch},
    {"sn", R::Switch},
    {"dn", R::Switch},
    {"force_fps", R::Switch},
    {"fix_sub_duration", R::Switch},
    {"fix_sub_duration_heartbeat", R::Switch},
    {"display_hflip", R::Switch},
    {"display_vflip", R::Switch},
    {"print_graphs", R::Switch},
    {"autorotate", R::Bool},
    {"autoscale", R::Bool},
    {"filter_script", R::ReadsFile},
    {"filter_complex_script", R::ReadsFile},
    {"attach", R::ReadsFile},
    {"fpre", R::ReadsFile},
    {"vstats_file", R::WritesFile},
    {"sdp_file", R::WritesFile},
    {"passlogfile", R::WritesFile},
    {"dump_attachment", R::WritesFile},
    {"stats_enc_pre", R::WritesFile},
    {"stats_enc_post", R::WritesFile},
    {"stats_mux_pre", R::WritesFile},
    {"print_graphs_file", R::WritesFile},
    // Muxer options that name files of their own beside the output.
    {"segment_list", R::WritesFile},
    {"hls_segment_filename", R::WritesFile},
    {"hls_key_info_file", R::ReadsFile},
};

constexpr OptionRow kFfprobeOptions[] = {
    {"unit", R::Switch},
    {"prefix", R::Switch},
    {"byte_binary_prefix", R::Switch},
    {"sexagesimal", R::Switch},
    {"pretty", R::Switch},
    {"sections", R::Switch},
    {"show_data", R::Switch},
    {"show_error", R::Switch},
    {"show_format", R::Switch},
    {"show_frames", R::Switch},
    {"show_packets", R::Switch},
    {"show_programs", R::Switch},
    {"show_stream_groups", R::Switch},
    {"show_streams", R::Switch},
    {"show_chapters", R::Switch},
    {"count_frames", R::Switch},
    {"count_packets", R::Switch},
    {"show_program_version", R::Switch},
    {"show_library_versions", R::Switch},
    {"show_versions", R::Switch},
    {"show_pixel_formats", R::Switch},
    {"show_private_data", R::Switch},
    {"private", R::Switch},
    {"o", R::WritesFile},
};

const OptionRow* find_option_row(Tool tool, std::string_view base) {
  auto own = tool == Tool::Ffmpeg ? std::span<const OptionRow>(kFfmpegOptions)
                                  : std::span<const OptionRow>(kFfprobeOptions);
  for (auto rows : {own, std::span<const OptionRow>(kBothToolsOptions)}) {
    auto it =
        std::find_if(rows.begin(), rows.end(), [&](const OptionRow& r) { return r.name == base; });
    if (it != rows.end()) return &*it;
  }
  return nullptr;
}

// `name` without its dash. The tools match an option by the part before a
// stream specifier ("c:v" is "c"). They read "noX" as X switched off when X
// is a yes-or-no option, and ffprobe reads it as X itself otherwise ("-noo"
// is "-o"); where ffmpeg rejects such a form, treating it as X only checks
// more.
OptionClass option_by_name(Tool tool, std::string_view name) {
  std::string_view base = name.substr(0, name.find(':'));
  if (auto* row = find_option_row(tool, base)) return {row->role, row->reason};
  if (base.starts_with("no") && base.size() > 2) {
    if (auto* row = find_option_row(tool, base.substr(2))) {
      if (row->role == R::Switch || row->role == R::Bool) return {R::Switch, {}};
      return {row->role, row->reason};
    }
  }
  return {R::Value, {}};
}

}  // namespace

OptionClass classify_option(Tool tool, std::string_view arg) {
  std::string_view name = arg.substr(1);
  // "-/name file": the value of the option is the content of the file.
  if (name.starts_with('/')) {
    auto inner = option_by_name(tool, name.substr(1));
    if (inner.role == R::Value || inner.role == R::Bool) return {R::ReadsFile, {}};
    if (inner.role == R::Refused) return inner;
    return {R::Refused, kOptionReasonFromFile};
  }
  return option_by_name(tool, name);
}

}  // namespace vx_media::sidecar::detail
