#pragma once
// A project joins several recordings, each still a job of its own. These are
// the per-part steps with which the project's transcript, recogniser answers,
// cuts and retake lists are built from its parts' instead of running the
// stages again: where a part's used span lies in its own recording and on the
// project, which of its words and ranges fall in it, and how its times move.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_core/schema/transcript.hpp"
#include "vx_pipeline/combine.hpp"

namespace vx_jobs::project {

// One part's spans. A rate of 0 counts as 1, but a part rate of 0 also makes
// its used length 0, so nothing of it is taken.
struct PartWindow {
  std::int64_t src_at = 0;                // part samples
  std::int64_t len = 0;                   // part samples
  std::int64_t at_start = 0, at_end = 0;  // project samples
  double lo = 0, hi = 0;                  // part seconds
  double from = 0, to = 0;                // project seconds
  double offset = 0;                      // part seconds to project seconds
};
PartWindow window_of(const combine::Part& part, std::uint32_t project_rate);

// Whether the text has the shape of a job key: 64 lower-case hexadecimal
// digits, the file's BLAKE3.
bool job_key(std::string_view text);

// The jobs folder beside the project's own ("<root>/jobs/<source>"); none when
// the project's folder has no grandparent, or when `source` is not a job key:
// it comes from a file beside the video, and anything else could name a folder
// outside the cache.
std::optional<std::filesystem::path> part_folder(const std::filesystem::path& project_job,
                                                 std::string_view source);

// The answer files of one recogniser in a part's "transcribe" folder, named
// "<prefix>...json"; unreadable entries are passed over.
std::vector<std::filesystem::path> answer_files(const std::filesystem::path& folder,
                                                std::string_view prefix);
// The newest answer that parses, trying the names from the last in byte
// order back; none when no file does.
std::optional<vx_core::json::Value> newest_answer(const std::filesystem::path& folder,
                                                  std::string_view prefix);

enum class Recogniser { Cloud, Local };
// The word list of an answer; empty when it has none.
std::span<const vx_core::json::Value> answer_words(const vx_core::json::Value& answer,
                                                   Recogniser recogniser);
// The words whose midpoint lies in the part's window, moved onto the project.
std::vector<vx_core::json::Value> words_in_window(std::span<const vx_core::json::Value> words,
                                                  const PartWindow& window);
// The word with its times moved onto the project, held inside the part's span
// there rather than dropped.
vx_core::json::Value shift_word(const vx_core::json::Value& word, const PartWindow& window);

using WordRef = std::reference_wrapper<const vx_core::schema::transcript::Word>;
// The project's words inside the part's span on the project.
std::vector<WordRef> project_words_in_span(std::span<const vx_core::schema::transcript::Word> words,
                                           const PartWindow& window);
// The part's own words inside its used window.
std::vector<WordRef> part_words_in_window(std::span<const vx_core::schema::transcript::Word> words,
                                          const PartWindow& window);

// The part's own edited ranges held to its used window; ranges left empty go.
std::vector<std::pair<std::int64_t, std::int64_t>> clip_ranges(
    std::span<const std::pair<std::int64_t, std::int64_t>> ranges, const PartWindow& window);

}  // namespace vx_jobs::project
