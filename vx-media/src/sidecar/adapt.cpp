#include "adapt.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "vx_core/files.hpp"

namespace vx_media::sidecar::detail {
namespace {

using AdaptArgs = std::vector<std::string>;

struct HardwareEncoder {
  std::string_view name, software, extra_key, extra_value;
};
// The platform's hardware encoders and the software encoders that stand in:
// same profile, pixel format, bit rate and GOP; closed GOPs that start with a
// keyframe and extradata that depends on the settings only (no encoder
// information), so separately encoded segments join and splice.
constexpr HardwareEncoder kAdaptHardware[] = {
    {"h264_videotoolbox", "libx264", "", ""},
    {"hevc_videotoolbox", "libx265", "-x265-params", "info=0:open-gop=0"},
};

bool adapt_is_one_of(const std::string& arg, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return arg == n; });
}

void adapt_erase_pair(AdaptArgs& a, std::size_t i) {
  a.erase(a.begin() + static_cast<std::ptrdiff_t>(i),
          a.begin() + static_cast<std::ptrdiff_t>(i) + 2);
}

std::expected<void, MediaError> adapt_hardware_encoders(Adapted& out, Capabilities& caps,
                                                        const AdaptContext&) {
  AdaptArgs& a = out.args;
  bool replaced = false;
  for (std::size_t i = 0; i + 1 < a.size(); ++i) {
    if (!adapt_is_one_of(a[i], {"-c:v", "-codec:v", "-vcodec", "-c:v:0", "-codec:v:0"})) continue;
    auto hw = std::find_if(std::begin(kAdaptHardware), std::end(kAdaptHardware),
                           [&](const HardwareEncoder& h) { return a[i + 1] == h.name; });
    if (hw == std::end(kAdaptHardware) || caps.encoder(hw->name)) continue;
    replaced = true;
    a[i + 1] = std::string(hw->software);
    // The software encoders take the planar forms of the same formats.
    for (std::size_t j = i + 2; j + 1 < a.size(); ++j) {
      if (a[j] != "-pix_fmt" && a[j] != "-pix_fmt:v") continue;
      if (a[j + 1] == "p010le") a[j + 1] = "yuv420p10le";
      if (a[j + 1] == "nv12") a[j + 1] = "yuv420p";
    }
    if (!hw->extra_key.empty())
      a.insert(a.begin() + static_cast<std::ptrdiff_t>(i) + 2,
               {std::string(hw->extra_key), std::string(hw->extra_value)});
  }
  // The hardware encoders' software fallback switch and their alpha
  // quality: the software encoders have neither.
  if (replaced)
    for (std::size_t i = 0; i + 1 < a.size();)
      adapt_is_one_of(a[i], {"-allow_sw", "-alpha_quality"}) ? adapt_erase_pair(a, i) : void(++i);
  return {};
}

std::expected<void, MediaError> adapt_hwaccel(Adapted& out, Capabilities& caps,
                                              const AdaptContext&) {
  AdaptArgs& a = out.args;
  for (std::size_t i = 0; i + 1 < a.size();)
    a[i] == "-hwaccel" && !caps.hwaccel(a[i + 1]) ? adapt_erase_pair(a, i) : void(++i);
  return {};
}

std::expected<void, MediaError> adapt_option_from_file(Adapted& out, Capabilities& caps,
                                                       const AdaptContext&) {
  AdaptArgs& a = out.args;
  for (auto& arg : a) {
    if (arg != "-/filter_complex" && arg != "-/vf" && arg != "-/filter:v") continue;
    if (caps.option_from_file()) return {};
    arg = arg == "-/filter_complex" ? "-filter_complex_script" : "-filter_script:v";
  }
  return {};
}

std::expected<void, MediaError> adapt_enc_time_base(Adapted& out, Capabilities& caps,
                                                    const AdaptContext&) {
  AdaptArgs& a = out.args;
  for (std::size_t i = 0; i + 1 < a.size(); ++i)
    if (a[i].starts_with("-enc_time_base") && a[i + 1] == "demux" && !caps.enc_time_base_demux())
      a[i + 1] = "-1";
  return {};
}

// An input's display rotation becomes the rotation tag of the written copy
// (the output is the last argument): a tag of 90 reads back as 90, 270 as
// -90, as the display rotation does.
std::expected<void, MediaError> adapt_display_rotation(Adapted& out, Capabilities& caps,
                                                       const AdaptContext&) {
  AdaptArgs& a = out.args;
  for (std::size_t i = 0; i + 1 < a.size();) {
    if (a[i] != "-display_rotation" || caps.display_rotation()) {
      ++i;
      continue;
    }
    std::string degrees = a[i + 1];
    adapt_erase_pair(a, i);
    if (!a.empty()) a.insert(a.end() - 1, {"-metadata:s:v:0", "rotate=" + degrees});
  }
  return {};
}

bool adapt_graph_option(const std::string& a) {
  return adapt_is_one_of(a, {"-filter_complex", "-lavfi", "-vf", "-filter:v", "-af", "-filter:a"});
}

// Removes every use of one filter from its chain, keeping the chain whole.
void drop_filter(std::string& graph, const std::string& filter) {
  for (std::size_t at; (at = graph.find(filter)) != std::string::npos;) {
    const std::size_t end = at + filter.size();
    if (end < graph.size() && graph[end] == ',')
      graph.erase(at, filter.size() + 1);
    else if (at > 0 && graph[at - 1] == ',')
      graph.erase(at - 1, filter.size() + 1);
    else
      graph.replace(at, filter.size(), "null");
  }
}

// setparams's alpha_mode option, wherever it stands in the option list.
void drop_alpha_mode(std::string& graph) {
  for (std::size_t at; (at = graph.find("alpha_mode=")) != std::string::npos;) {
    std::size_t end = at;
    while (end < graph.size() &&
           std::string_view(":,;[").find(graph[end]) == std::string_view::npos)
      ++end;
    if (at > 0 && graph[at - 1] == ':')
      graph.erase(at - 1, end - at + 1);
    else if (end < graph.size() && graph[end] == ':')
      graph.erase(at, end - at + 1);
    else
      graph.erase(at, end - at);
  }
}

}  // namespace

bool ProbedCapabilities::listed(const std::string& listing, std::string_view name) {
  std::lock_guard lock(mutex_);
  auto it = listings_.find(listing);
  if (it == listings_.end()) {
    std::string out;
    if (!run_({"-hide_banner", "-" + listing}, out)) out.clear();
    it = listings_.emplace(listing, std::move(out)).first;
  }
  // Encoders stand as " V....D name  description", methods one per line.
  const std::string& text = it->second;
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const bool starts = at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\n');
    const std::size_t end = at + name.size();
    const bool ends = end == text.size() || text[end] == ' ' || text[end] == '\n';
    if (starts && ends) return true;
  }
  return false;
}

bool ProbedCapabilities::runs(const std::string& key, std::vector<std::string> options) {
  std::lock_guard lock(mutex_);
  if (auto it = answers_.find(key); it != answers_.end()) return it->second;
  AdaptArgs args{"-v", "error", "-f", "lavfi", "-i", "color=s=16x16:d=0.04"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-f", "null", "-"});
  std::string out;
  const bool ok = run_(args, out);
  answers_.emplace(key, ok);
  return ok;
}

bool ProbedCapabilities::encoder(std::string_view name) {
  return listed("encoders", name);
}
bool ProbedCapabilities::hwaccel(std::string_view name) {
  return listed("hwaccels", name);
}
bool ProbedCapabilities::option_from_file() {
  {
    std::lock_guard lock(mutex_);
    if (auto it = answers_.find("option_from_file"); it != answers_.end()) return it->second;
  }
  // A graph file of one filter, read as "-/vf FILE".
  auto file = std::filesystem::temp_directory_path() /
              ("vantrel-probe-" + std::to_string(::getpid()) + ".tmp");
  if (!vx_core::files::write_atomic(file, "null")) return false;
  const bool ok = runs("option_from_file", {"-/vf", file.native()});
  std::error_code ec;
  std::filesystem::remove(file, ec);
  return ok;
}
bool ProbedCapabilities::enc_time_base_demux() {
  return runs("enc_time_base_demux", {"-enc_time_base", "demux"});
}
bool ProbedCapabilities::display_rotation() {
  return runs("display_rotation", {"-display_rotation", "90"});
}
bool ProbedCapabilities::setparams_alpha_mode() {
  return runs("setparams_alpha_mode", {"-vf", "setparams=alpha_mode=straight"});
}
bool ProbedCapabilities::sidedata_type(std::string_view type) {
  return runs("sidedata " + std::string(type),
              {"-vf", "sidedata=mode=delete:type=" + std::string(type)});
}

Capabilities& capabilities_of(const std::filesystem::path& program, ProbeRun run) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::unique_ptr<ProbedCapabilities>> known;
  std::lock_guard lock(mutex);
  auto& slot = known[program];
  if (!slot) slot = std::make_unique<ProbedCapabilities>(std::move(run));
  return *slot;
}

// Graphs given in the arguments and graphs read from files; a changed file
// graph is handed over as an adapted copy beside the original.
std::expected<void, MediaError> adapt_graphs(Adapted& out, Capabilities& caps,
                                             const AdaptContext& where) {
  auto& a = out.args;
  for (std::size_t i = 0; i + 1 < a.size(); ++i) {
    if (adapt_graph_option(a[i])) {
      a[i + 1] = adapt_graph(a[i + 1], caps);
      continue;
    }
    if (a[i] != "-filter_complex_script" && !a[i].starts_with("-filter_script")) continue;
    std::filesystem::path file = a[i + 1];
    auto text = vx_core::files::read_all(file);
    if (!text) continue;  // the tool reports a file it cannot read
    std::string adapted = adapt_graph(*text, caps);
    if (adapted == *text) continue;
    // Runs at the same time each get their own copy.
    static std::atomic<std::uint64_t> copies{0};
    auto copy =
        file.parent_path() / ("vantrel-adapted-" + std::to_string(::getpid()) + "-" +
                              std::to_string(copies++) + "-" + file.filename().string() + ".tmp");
    if (auto w = vx_core::files::write_atomic(copy, adapted); !w)
      return std::unexpected(
          MediaError::Io{std::string(where.stage), where.path, "writing the adapted filter graph",
                         std::error_code(w.error().code, std::system_category())});
    out.temporary_files.push_back(copy);
    a[i + 1] = copy.native();
  }
  return {};
}

const std::vector<AdaptRow>& adaptation_table() {
  static const std::vector<AdaptRow> rows{
      {"hardware encoders become libx264 and libx265", adapt_hardware_encoders},
      {"-hwaccel of a method this ffmpeg lacks is dropped", adapt_hwaccel},
      {"-/filter_complex FILE becomes -filter_complex_script FILE", adapt_option_from_file},
      {"-enc_time_base demux becomes -enc_time_base -1", adapt_enc_time_base},
      {"-display_rotation becomes the rotation tag of the output", adapt_display_rotation},
      {"graph filters and options this ffmpeg lacks are dropped", adapt_graphs},
  };
  return rows;
}

std::string adapt_graph(std::string graph, Capabilities& caps) {
  constexpr std::string_view kPrefix = "sidedata=mode=delete:type=";
  for (std::size_t at = graph.find(kPrefix); at != std::string::npos;) {
    std::size_t end = at + kPrefix.size();
    while (end < graph.size() && std::string_view(",;[").find(graph[end]) == std::string_view::npos)
      ++end;
    const std::string filter = graph.substr(at, end - at);
    if (!caps.sidedata_type(std::string_view(filter).substr(kPrefix.size()))) {
      drop_filter(graph, filter);
      at = graph.find(kPrefix);
    } else {
      at = graph.find(kPrefix, end);
    }
  }
  if (graph.find("alpha_mode=") != std::string::npos && !caps.setparams_alpha_mode())
    drop_alpha_mode(graph);
  return graph;
}

std::expected<Adapted, MediaError> adapt_args(const std::vector<std::string>& args,
                                              Capabilities& caps, std::string_view stage,
                                              const std::filesystem::path& path) {
  Adapted out{args, {}};
  const AdaptContext where{stage, path};
  for (const auto& row : adaptation_table())
    if (auto done = row.apply(out, caps, where); !done) return std::unexpected(done.error());
  return out;
}

}  // namespace vx_media::sidecar::detail
