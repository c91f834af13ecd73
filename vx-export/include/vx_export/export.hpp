#pragma once
// What an export writes: finished video files and timelines for other
// editors (the module is export_, export being a keyword). "fcpxml113" is a
// kind of its own beside "fcpxml", and "social_hevc" beside "social". Beside
// the kinds: the outcome of one output, the index of rendered caption
// pictures, the parts an export may go ahead without, and the check of the
// file-name template.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/json_value.hpp"

namespace vx_jobs::export_ {

enum class ExportKind : std::uint8_t {
  Prores,
  SourceCodec,
  Smart,
  Social,
  SocialHevc,
  Fcpxml,
  Fcpxml113,
  PremiereXml,
  ResolveXml,
  Otio,
  Edl,
  Capcut,
};

// The outcome of one output of an export.
struct ExportOutcome {
  ExportKind kind = ExportKind::Social;
  bool ok = false;
  std::optional<std::filesystem::path> path;  // none: no file was made
  std::string message;
  std::vector<std::string> warnings;
  std::optional<ExportKind> fallback_for;  // the kind this output stands in for
  // A kind that made nothing, with why.
  static ExportOutcome failed(ExportKind kind, std::string message) {
    return ExportOutcome{kind, false, std::nullopt, std::move(message), {}, std::nullopt};
  }
  friend bool operator==(const ExportOutcome&, const ExportOutcome&) = default;
};

// One rendered run of caption pictures, frames `from` to `to` inclusive.
struct FramesRun {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  std::optional<std::string> file;  // none: no file was written
  friend bool operator==(const FramesRun&, const FramesRun&) = default;
};

// The index of the caption pictures rendered for one job.
struct FramesIndex {
  std::uint32_t version = 0;
  std::string key;
  std::array<std::int64_t, 2> fps{};  // numerator, denominator
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t frames = 0;
  std::vector<FramesRun> runs;
  std::vector<std::array<std::uint64_t, 2>> pending;  // [first, last] still to render
  friend bool operator==(const FramesIndex&, const FramesIndex&) = default;
};

// The caption-frames answer: {"status": "none"} when a job has no caption
// pictures, {"status": "waiting", "reason": ...} while they cannot be made,
// else the index with "status" "partial" (ranges still pending) or "ready".
vx_core::json::Value frames_none();
vx_core::json::Value frames_waiting(std::string_view reason);
vx_core::json::Value frames_answer(const FramesIndex& index);

// Per job id, the parts whose out-of-date result an export goes ahead
// without (the `without` argument of an export).
using Without = std::map<std::int64_t, std::vector<std::string>>;
// The four parts an export may leave out, in the order messages list them.
inline constexpr std::array<std::string_view, 4> kLeaveOutParts = {"explainer", "reel", "motion",
                                                                   "music"};
// The first name that is not one of the four parts refuses the export:
// "an export can't be made without \"x\" (only [\"explainer\", ...])", the
// name escaped and clipped as messages show outside text.
std::expected<void, std::string> check_without(const Without& without);

// Checks a file-name template before it is saved: it must name {title} or
// {name}, hold no / \ : or NUL nor start with a dot, and use no other {…}
// field. Returns the refusal's message.
std::expected<void, std::string> check_template(std::string_view tmpl);

// The export folder: ensure_dest creates it with its missing parents,
// check_dest accepts an existing one. Both refuse a folder inside the cache
// and answer a whole sentence for the user.
std::expected<void, std::string> ensure_dest(const std::filesystem::path& dest,
                                             const std::filesystem::path& cache_root);
std::expected<void, std::string> check_dest(const std::filesystem::path& dest,
                                            const std::filesystem::path& cache_root);

// Any text cleaned into a file name every file system takes: no control or
// reserved characters, white space folded, no dots or blanks at the ends, at
// most 120 characters, "Untitled" when nothing is left.
std::string safe_file_name(std::string_view text);

// The date "{date}" stands for: the local calendar day at `now`, as the
// user's clock shows it at that moment.
std::string local_date(std::chrono::system_clock::time_point now);

// The base name a template gives; a template check_template refuses is
// taken as "{title}".
std::string render_name(
    std::string_view tmpl, const std::filesystem::path& source,
    const std::optional<std::string>& title, std::string_view mode, std::string_view preset,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// What names the outputs of one export.
struct Naming {
  std::optional<std::string> title;
  std::optional<std::string> name;  // an explicit name wins over the template
  std::string name_template = "{title}";
  std::string preset;
};

std::string output_base(
    const Naming& naming, const std::filesystem::path& source, std::string_view mode,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The mode word of a kind's file name ("P_{w}x{h}" for social) and the
// extension the file gets (empty for the CapCut draft folder).
std::string mode_word(ExportKind kind, std::uint32_t width, std::uint32_t height);
std::string_view extension_of(ExportKind kind);

// The folders written beside timelines.
enum class Companion { Sounds, Voiceover, Pictures };
// The first free name for a companion folder in `folder` ("Launch sounds",
// then "Launch sounds (2)", ...). The pictures folder is created here.
std::expected<std::filesystem::path, std::string> companion_folder(
    const Naming& naming, const std::filesystem::path& folder, const std::filesystem::path& source,
    Companion companion);

}  // namespace vx_jobs::export_
