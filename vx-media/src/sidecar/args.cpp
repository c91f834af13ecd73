#include "args.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <optional>

#include "vx_core/background.hpp"

namespace vx_media::sidecar::detail {
namespace {

constexpr std::string_view kReasonLavfi =
    "a lavfi input may only use filters that open no files, devices or addresses";
constexpr std::string_view kReasonTee =
    "an output may not be written through the tee muxer, which opens every place its name lists";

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

// The refusals of one kind of file: what the tool reads, or what it writes.
struct PathRules {
  std::string_view not_absolute;
  std::string_view link;
  std::string_view linked_folder;
  std::string_view climbs;
  std::string_view dotdot_missing;
  bool written;  // the file is yet to be made, so its folder is resolved
};

constexpr PathRules kReadRules{
    "an input must be an absolute path (never a URL, a protocol or an option)",
    "an input may not be a symbolic link",
    "an input may not lie in a folder reached through a symbolic link",
    "an input path may not climb with `..` above the folder its first `..` leads to",
    "an input path with `..` must lead to a file that exists",
    false};

constexpr PathRules kWriteRules{
    "an output must be an absolute path (never a URL, a protocol or an option)",
    "an output may not be a symbolic link",
    "an output may not lie in a folder reached through a symbolic link",
    "an output path may not climb with `..` above the folder its first `..` leads to",
    "an output path with `..` must lead into a folder that exists",
    true};

struct Refuser {
  std::string_view stage;
  const std::filesystem::path& path;
  MediaError operator()(std::string arg, std::string_view reason) const {
    return MediaError::Refused{std::string(stage), path, std::move(arg), reason};
  }
};

bool is_link(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool has_dotdot(const std::filesystem::path& p) {
  return std::any_of(p.begin(), p.end(), [](const auto& c) { return c == ".."; });
}

// A `..` may step back out of the folder it follows, into the folder that
// holds it, and no further: "/job/sub/../x" stays in "/job", while
// "/job/a/../../x" and "/../x" leave the folder they were aimed at.
bool dotdot_stays(const std::filesystem::path& p) {
  int depth = 0;
  std::optional<int> floor;
  for (const auto& c : p.relative_path()) {
    if (c.empty() || c == ".") continue;
    if (c != "..") {
      ++depth;
    } else if (depth == 0 || (floor && depth <= *floor)) {
      return false;
    } else {
      --depth;
      if (!floor) floor = depth;
    }
  }
  return true;
}

// Whether a folder on the way to the last component is a symbolic link; the
// walk ends at the first one that does not exist.
bool through_linked_folder(const std::filesystem::path& p) {
  auto folders = p.relative_path().parent_path();
  auto at = p.root_path();
  for (const auto& c : folders) {
    at /= c;
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return true;
  }
  return false;
}

// A local file as the tool will get it: unchanged, or resolved when it has a
// `..`. A file that does not exist passes; the tool reports it.
std::expected<std::filesystem::path, std::string_view> local_file(std::filesystem::path p,
                                                                  const PathRules& rules) {
  if (!p.is_absolute()) return std::unexpected(rules.not_absolute);
  if (is_link(p)) return std::unexpected(rules.link);
  if (through_linked_folder(p)) return std::unexpected(rules.linked_folder);
  if (!has_dotdot(p)) return p;
  if (!dotdot_stays(p)) return std::unexpected(rules.climbs);
  std::error_code ec;
  auto resolved = rules.written ? std::filesystem::canonical(p.parent_path(), ec) / p.filename()
                                : std::filesystem::canonical(p, ec);
  if (ec) return std::unexpected(rules.dotdot_missing);
  return resolved;
}

bool is_standard_stream(const std::string& arg) {
  return arg == "-" || error::lossy_utf8(arg).starts_with("pipe:");
}

// The path of a file argument, without ffmpeg's name for the file protocol.
std::filesystem::path without_file_prefix(const std::string& arg) {
  return arg.starts_with("file:") ? arg.substr(5) : arg;
}

bool is_option_text(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-';
}

// The caller's arguments turned, one by one, into the list the tool gets.
class ArgRewriter {
 public:
  ArgRewriter(Tool tool, const Refuser& refuse) : tool_(tool), refuse_(refuse) {}

  std::vector<std::string> take() { return std::move(out_); }
  void copy(const std::string& arg) { out_.push_back(arg); }

  // ffmpeg's outputs and ffprobe's input.
  std::expected<void, MediaError> positional(const std::string& arg) {
    return tool_ == Tool::Ffprobe ? input(arg, false) : output(arg);
  }

  std::expected<void, MediaError> option(const std::string& name, OptionRole role,
                                         const std::string& value) {
    switch (role) {
      case OptionRole::Input:
        return input(value, true);
      case OptionRole::Format:
        forced_ = value;
        break;
      case OptionRole::ReadsFile:
      case OptionRole::WritesFile: {
        auto file = checked(value, role == OptionRole::ReadsFile ? kReadRules : kWriteRules);
        if (!file) return std::unexpected(std::move(file.error()));
        out_.push_back(name);
        out_.push_back(std::move(*file));
        return {};
      }
      default:
        break;
    }
    out_.push_back(name);
    out_.push_back(value);
    return {};
  }

 private:
  // Standard input or output passes; anything else is a local file.
  std::expected<std::string, MediaError> checked(const std::string& arg, const PathRules& rules) {
    if (is_standard_stream(arg)) return arg;
    auto p = without_file_prefix(arg);
    auto file = local_file(p, rules);
    if (!file) return std::unexpected(refuse_(arg, file.error()));
    if (*file == p) return arg;
    return (arg.starts_with("file:") ? "file:" : "") + file->native();
  }

  // Passed through: standard input, pipes and checked filter sources; any
  // other input is a local file and gets the allow-lists.
  std::expected<void, MediaError> input(const std::string& arg, bool with_dash_i) {
    std::optional<std::string> forced = std::exchange(forced_, std::nullopt);
    bool lavfi = forced && *forced == "lavfi";
    if (is_standard_stream(arg) || lavfi) {
      if (lavfi && !lavfi_graph_is_safe(error::lossy_utf8(arg)))
        return std::unexpected(refuse_(arg, kReasonLavfi));
      if (with_dash_i) out_.emplace_back("-i");
      out_.push_back(arg);
      return {};
    }
    auto file = local_file(without_file_prefix(arg), kReadRules);
    if (!file) return std::unexpected(refuse_(arg, file.error()));
    if (!forced) {
      out_.emplace_back("-format_whitelist");
      out_.emplace_back(kFormatWhitelist);
    }
    out_.emplace_back("-protocol_whitelist");
    out_.emplace_back("file,pipe");
    if (with_dash_i) out_.emplace_back("-i");
    out_.push_back("file:" + file->native());
    return {};
  }

  std::expected<void, MediaError> output(const std::string& arg) {
    std::optional<std::string> forced = std::exchange(forced_, std::nullopt);
    if (forced && *forced == "tee") return std::unexpected(refuse_(arg, kReasonTee));
    auto file = checked(arg, kWriteRules);
    if (!file) return std::unexpected(std::move(file.error()));
    out_.push_back(std::move(*file));
    return {};
  }

  Tool tool_;
  const Refuser& refuse_;
  std::vector<std::string> out_;
  // A forced format applies to the next input or output only.
  std::optional<std::string> forced_;
};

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
  // Refused options are refused wherever they stand, also as another's value.
  for (const auto& a : args) {
    if (!is_option_text(a) || a == "--") continue;
    if (auto c = classify_option(tool, a); c.role == OptionRole::Refused)
      return std::unexpected(refuse(a, c.reason));
  }

  ArgRewriter rewriter(tool, refuse);
  // After "--" ffprobe reads every argument as its input and ffmpeg the next
  // one as an output. The "--" itself is dropped: every positional argument
  // the checks let through reads the same without it.
  bool all_positional = false;
  bool next_positional = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto& a = args[i];
    std::expected<void, MediaError> done;
    if (all_positional || std::exchange(next_positional, false) || !is_option_text(a)) {
      done = rewriter.positional(a);
    } else if (a == "--") {
      (tool == Tool::Ffprobe ? all_positional : next_positional) = true;
    } else if (auto c = classify_option(tool, a);
               c.role == OptionRole::Switch || i + 1 == args.size()) {
      rewriter.copy(a);  // a missing value is the tool's to report
    } else {
      done = rewriter.option(a, c.role, args[++i]);
    }
    if (!done) return std::unexpected(std::move(done.error()));
  }
  return rewriter.take();
}

std::expected<void, MediaError> check_filter_files(const std::vector<std::filesystem::path>& files,
                                                   std::string_view stage,
                                                   const std::filesystem::path& path) {
  Refuser refuse{stage, path};
  for (const auto& f : files)
    if (auto file = local_file(f, kReadRules); !file)
      return std::unexpected(refuse(f.native(), file.error()));
  return {};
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
