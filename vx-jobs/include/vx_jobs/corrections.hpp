#pragma once
// The corrections log: every hand change the user makes to an automatic
// edit, one record per line of "corrections.jsonl" beside the job database,
// shared by all videos of the data folder.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/files.hpp"
#include "vx_core/json_value.hpp"
#include "vx_jobs/corrections_choices.hpp"
#include "vx_jobs/real_corpus.hpp"

namespace vx_jobs::corrections {

using vx_core::files::FileError;

// What retake detection and the planner had decided for the changed stretch.
struct AppCall {
  std::vector<std::string> labels;
  std::optional<std::string> source;      // "rules", "llm", a slide plan's version tag
  std::optional<std::string> cut_label;   // as the plan writes it
  std::optional<std::string> cut_origin;  // as the plan writes it
  std::optional<std::size_t> plan_dropped;
  friend bool operator==(const AppCall&, const AppCall&) = default;
};

struct Trim {
  std::string side;       // "start" or "end"
  std::string direction;  // "in" (into the kept part) or "out"
  friend bool operator==(const Trim&, const Trim&) = default;
};

struct Correction {
  std::string id;  // see next_id
  std::int64_t at_ms = 0;
  std::string media_blake3;
  std::string clip;  // the video file's name
  Action action = Action::Cut;
  std::optional<std::array<std::uint32_t, 2>> words;  // first and last word, both included
  std::string text;
  double start_s = 0;
  double end_s = 0;
  std::optional<double> delta_ms;
  AppCall app;
  real_corpus::Versions versions;
  std::optional<std::string> tag;  // the user's reason, set afterwards
  std::optional<Trim> trim;
  std::vector<std::string> tags;
  bool forced_tight = false;                      // true exactly when tight_cuts is not empty
  std::vector<std::array<double, 2>> tight_cuts;  // [start, end] in source seconds
  std::optional<vx_core::json::Value> slide;      // the slide edit as the interface sent it
  bool undone = false;
  friend bool operator==(const Correction&, const Correction&) = default;
};

// The reasons the user may give a correction.
inline constexpr std::array<std::string_view, 12> kTags = {
    "cut_too_much",    "missed_retake", "wrong_retake", "pause_too_long",
    "pause_too_short", "clipped_word",  "other",        "retake_kept",
    "good_line_cut",   "filler",        "aside",        "timing"};

// "corrections.jsonl" in the folder of `beside` (the bare name when it has
// none).
std::filesystem::path log_path(const std::filesystem::path& beside);

// Every line that reads as a correction, in file order; lines that do not
// are skipped. A missing or unreadable log is empty.
std::vector<Correction> load(const std::filesystem::path& log);

// Adds one line at the end, making the folder and the file when missing.
std::expected<void, FileError> append(const std::filesystem::path& log, const Correction& c);

// Changes the first correction with `id` and rewrites the log atomically,
// under the same lock as `append`, so that no line appended meanwhile is
// lost; every other line is kept byte for byte, also one that does not read.
// False, and nothing written, when no correction has that id.
std::expected<bool, FileError> update(const std::filesystem::path& log, std::string_view id,
                                      const std::function<void(Correction&)>& change);

// Milliseconds since the Unix epoch; 0 before it.
std::int64_t now_ms();
// The UTC calendar date of a moment, "YYYY-MM-DD".
std::string date(std::int64_t ms);
// A new record id: `at_ms` and a counter of the ids made by this process
// (from 0), both in lower-case hexadecimal, joined by "-".
std::string next_id(std::int64_t at_ms);

}  // namespace vx_jobs::corrections
