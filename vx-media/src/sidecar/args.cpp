#include "args.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "vx_core/background.hpp"

namespace vx_media::sidecar::detail {
namespace {

constexpr std::string_view kReasonProgress =
    "progress is managed by Sidecar; pass RunOptions::on_progress";
constexpr std::string_view kReasonOverwrite =
    "never overwrite; write <name>.part and rename after verification";
constexpr std::string_view kReasonNotAbsolute =
    "an input must be an absolute path (never a URL, a protocol or an option)";
constexpr std::string_view kReasonSymlink = "an input may not be a symbolic link";
constexpr std::string_view kReasonDotDot =
    "an input path with `..` must lead to a file that exists";
constexpr std::string_view kReasonGraphFile =
    "a filter source is given with -i; it may not be read from a file";
constexpr std::string_view kReasonLavfi =
    "a lavfi input may only use filters that open no files, devices or addresses";

constexpr std::array<std::string_view, 10> kUrlPrefixes = {
    "concat:", "subfile,", "crypto:", "data:", "hls+", "tcp:", "udp:", "rtmp", "async:", "cache:"};

// Generators and processing filters that read nothing from outside. Filters
// with file, plugin or network options (movie, amovie, subtitles, drawtext,
// lut3d, sendcmd, zmq, ladspa, cellauto, life and the like) are left out.
constexpr std::array<std::string_view, 52> kLavfiFilters = {
    "anullsrc",   "aevalsrc",    "sine",       "anoisesrc",   "color",      "nullsrc",
    "testsrc",    "testsrc2",    "smptebars",  "smptehdbars", "rgbtestsrc", "yuvtestsrc",
    "allrgb",     "allyuv",      "mandelbrot", "gradients",   "sierpinski", "pal75bars",
    "pal100bars", "haldclutsrc", "null",       "anull",       "format",     "aformat",
    "scale",      "fps",         "setpts",     "asetpts",     "setsar",     "setdar",
    "trim",       "atrim",       "pad",        "apad",        "crop",       "volume",
    "aresample",  "pan",         "channelmap", "concat",      "amix",       "amerge",
    "split",      "asplit",      "fade",       "afade",       "hflip",      "vflip",
    "transpose",  "settb",       "asettb",     "loop"};

struct Refuser {
  std::string_view stage;
  const std::filesystem::path& path;
  MediaError operator()(std::string arg, std::string_view reason) const {
    return MediaError::Refused{std::string(stage), path, std::move(arg), reason};
  }
};

bool looks_like_url(std::string_view s) {
  if (s.find("://") != std::string_view::npos) return true;
  return std::any_of(kUrlPrefixes.begin(), kUrlPrefixes.end(),
                     [&](std::string_view p) { return s.starts_with(p); });
}

// The positional input of an ffprobe run without "-i": the last argument
// that is an absolute path; failing that, the last argument whatever its form
// (ffprobe would open it), unless it is an option.
std::optional<std::size_t> ffprobe_positional(const std::vector<std::string>& args) {
  if (std::find(args.begin(), args.end(), "-i") != args.end()) return std::nullopt;
  for (std::size_t i = args.size(); i-- > 0;)
    if (args[i].starts_with('/')) return i;
  if (args.empty()) return std::nullopt;
  const auto& last = args.back();
  if (last.starts_with('-') && last != "-" && !looks_like_url(last)) return std::nullopt;
  return args.size() - 1;
}

bool has_dotdot(const std::filesystem::path& p) {
  return std::any_of(p.begin(), p.end(), [](const auto& c) { return c == ".."; });
}

// One input: passed through (standard input, pipes, checked filter sources)
// or checked as a local file and given the allow-lists.
std::expected<void, MediaError> handle_input(const std::string& arg, bool with_dash_i,
                                             const std::optional<std::string>& forced,
                                             const Refuser& refuse, std::vector<std::string>& out) {
  std::string text = error::lossy_utf8(arg);
  bool lavfi = forced && *forced == "lavfi";
  if (arg == "-" || text.starts_with("pipe:") || lavfi) {
    if (lavfi && !lavfi_graph_is_safe(text)) return std::unexpected(refuse(arg, kReasonLavfi));
    if (with_dash_i) out.emplace_back("-i");
    out.push_back(arg);
    return {};
  }
  std::string path_text = arg.starts_with("file:") ? arg.substr(5) : arg;
  std::filesystem::path p(path_text);
  if (!p.is_absolute()) return std::unexpected(refuse(arg, kReasonNotAbsolute));
  struct stat st {};
  if (::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return std::unexpected(refuse(arg, kReasonSymlink));
  if (has_dotdot(p)) {
    std::error_code ec;
    auto canon = std::filesystem::canonical(p, ec);
    if (ec) return std::unexpected(refuse(arg, kReasonDotDot));
    p = std::move(canon);
  }
  if (!forced) {
    out.emplace_back("-format_whitelist");
    out.emplace_back(kFormatWhitelist);
  }
  out.emplace_back("-protocol_whitelist");
  out.emplace_back("file,pipe");
  if (with_dash_i) out.emplace_back("-i");
  out.push_back("file:" + p.native());
  return {};
}

// ffmpeg's own token reading for filter graphs: white space skipped in
// front, backslash escapes, single-quoted runs, trailing white space cut.
std::string graph_token(std::string_view g, std::size_t& pos, std::string_view term) {
  auto space = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
  while (pos < g.size() && space(g[pos])) ++pos;
  std::string out;
  std::size_t keep = 0;  // chars at the end that are quoted or escaped
  while (pos < g.size() && term.find(g[pos]) == std::string_view::npos) {
    char c = g[pos++];
    if (c == '\\' && pos < g.size()) {
      out += g[pos++];
      keep = out.size();
    } else if (c == '\'') {
      while (pos < g.size() && g[pos] != '\'') out += g[pos++];
      if (pos < g.size()) ++pos;
      keep = out.size();
    } else {
      out += c;
    }
  }
  while (out.size() > keep && space(out.back())) out.pop_back();
  return out;
}

void skip_labels(std::string_view g, std::size_t& pos) {
  auto space = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
  while (true) {
    while (pos < g.size() && space(g[pos])) ++pos;
    if (pos >= g.size() || g[pos] != '[') return;
    auto close = g.find(']', pos);
    pos = close == std::string_view::npos ? g.size() : close + 1;
  }
}

}  // namespace

bool lavfi_graph_is_safe(std::string_view g) {
  std::size_t pos = 0;
  while (true) {
    skip_labels(g, pos);
    std::string name = graph_token(g, pos, "=,;[");
    if (auto at = name.find('@'); at != std::string::npos) name.resize(at);
    if (std::find(kLavfiFilters.begin(), kLavfiFilters.end(), name) == kLavfiFilters.end())
      return false;
    if (pos < g.size() && g[pos] == '=') {
      ++pos;
      graph_token(g, pos, "[],;");
    }
    skip_labels(g, pos);
    if (pos >= g.size()) return true;
    if (g[pos] != ',' && g[pos] != ';') return false;
    ++pos;
  }
}

std::expected<std::vector<std::string>, MediaError> rewrite_args(
    Tool tool, const std::vector<std::string>& args, std::string_view stage,
    const std::filesystem::path& path) {
  Refuser refuse{stage, path};
  for (const auto& a : args) {
    if (a == "-progress") return std::unexpected(refuse(a, kReasonProgress));
    if (a == "-y") return std::unexpected(refuse(a, kReasonOverwrite));
    if (a == "-graph_file") return std::unexpected(refuse(a, kReasonGraphFile));
  }
  std::optional<std::size_t> positional;
  if (tool == Tool::Ffprobe) positional = ffprobe_positional(args);

  std::vector<std::string> out;
  out.reserve(args.size() + 8);
  std::optional<std::string> forced;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto& a = args[i];
    bool dash_i = a == "-i" && i + 1 < args.size();
    if (dash_i || positional == i) {
      if (dash_i) ++i;
      if (auto r = handle_input(args[i], dash_i, forced, refuse, out); !r)
        return std::unexpected(std::move(r.error()));
      forced.reset();
    } else if (a == "-f" && i + 1 < args.size()) {
      forced = args[i + 1];
      out.push_back(a);
    } else {
      out.push_back(a);
    }
  }
  return out;
}

std::vector<std::string> final_args(Tool tool, std::vector<std::string> rewritten,
                                    bool with_progress) {
  std::vector<std::string> out{"-hide_banner"};
  if (tool == Tool::Ffprobe) {
    out.insert(out.end(), std::make_move_iterator(rewritten.begin()),
               std::make_move_iterator(rewritten.end()));
    return out;
  }
  out.emplace_back("-nostdin");
  if (with_progress) {
    for (const char* a : {"-progress", "pipe:2", "-nostats"}) out.emplace_back(a);
  }
  auto limited = vx_core::background::limit_ffmpeg_threads(std::move(rewritten));
  out.insert(out.end(), std::make_move_iterator(limited.begin()),
             std::make_move_iterator(limited.end()));
  return out;
}

}  // namespace vx_media::sidecar::detail
