#pragma once
// Voice-over recording: how readily speech starts and ends a take, the takes
// placed on a job's timeline with their undo history (stored in the job's
// row), and the edit operations the interface sends. Two clocks meet in a
// take: `at` counts timeline units (`rate` to the second), `src_in`, `len`
// and `recorded` count samples of the take's file, 48000 to the second.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vx_jobs/op_steps.hpp"

namespace vx_jobs::voiceover {

enum class Sensitivity : std::uint8_t { Low, Normal, High };

inline constexpr std::int64_t kFileRate = 48000;

// How the recorder finds the start and the end of speech.
struct Thresholds {
  std::uint32_t preroll_ms = 300;
  std::uint32_t silence_ms = 1500;
  std::uint32_t tail_ms = 400;
  Sensitivity sensitivity = Sensitivity::Normal;
  friend bool operator==(const Thresholds&, const Thresholds&) = default;
};

struct Take {
  std::uint64_t id = 0;
  std::filesystem::path file;  // "take-{id}.wav" in the job's take folder
  std::int64_t at = 0;
  std::int64_t src_in = 0;
  std::int64_t len = 0;
  std::int64_t recorded = 0;
  double lufs = 0;  // minus infinity when it could not be measured
  double volume_db = 0;
  friend bool operator==(const Take&, const Take&) = default;
};

struct Voiceover {
  std::vector<Take> takes;
  std::vector<std::vector<Take>> undo;  // earlier take lists, oldest first
  std::vector<std::vector<Take>> redo;
  friend bool operator==(const Voiceover&, const Voiceover&) = default;
};

// The playback gain of a take: `gain` is `correction` plus the user's
// volume; the correction brings a measured take to -14 LUFS (within ±24 dB)
// and leaves a silent or unmeasured one alone.
struct Gain {
  double gain = 0;
  double correction = 0;
  friend bool operator==(const Gain&, const Gain&) = default;
};
Gain gain_db(const Take& take);

// Distances between the two clocks, truncated toward zero; a rate below 2
// counts as 1.
std::int64_t to_file_samples(std::int64_t timeline, std::int64_t rate);
std::int64_t to_timeline(std::int64_t file_samples, std::int64_t rate);

// The largest of `start` and the id of every take in `lists`.
std::uint64_t max_take_id(std::span<const std::vector<Take>> lists, std::uint64_t start);
// One more than every id in the takes and the undo states; 1 with none. An
// undo can bring a take back, so no id is given twice.
std::uint64_t next_id(const Voiceover& v);

// The job's take folder: "imports/voiceover/{job id}" in the data folder.
std::filesystem::path take_dir(const std::filesystem::path& data_dir, std::int64_t job_id);
// As loaded: every file, in all three lists, is its bare name in `dir`.
void files_in_folder(Voiceover& v, const std::filesystem::path& dir);
// As stored: every file cut to its bare name.
void files_as_names(Voiceover& v);
// A take's file as an operation from outside names it: only a regular file
// directly in the take folder `dir` is accepted (no link, no other folder).
std::expected<std::filesystem::path, std::string> take_file_in(const std::filesystem::path& dir,
                                                               const std::filesystem::path& file);

// The job row's stored value: compact text, every file as its bare name. A
// path that is not UTF-8 cannot be written.
std::expected<std::string, std::string> stored_text(const Voiceover& v);
// The stored value read back with every file in the take folder `dir`;
// nothing stored, or a value that does not read, is the empty record.
Voiceover from_stored(std::string_view text, const std::filesystem::path& dir);

namespace op {
struct Add {
  Take take;
  friend bool operator==(const Add&, const Add&) = default;
};
struct DeleteLast {
  friend bool operator==(const DeleteLast&, const DeleteLast&) = default;
};
struct Delete {
  std::uint64_t id = 0;
  friend bool operator==(const Delete&, const Delete&) = default;
};
struct Move {
  std::uint64_t id = 0;
  std::int64_t at = 0;
  friend bool operator==(const Move&, const Move&) = default;
};
struct Trim {
  std::uint64_t id = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
  friend bool operator==(const Trim&, const Trim&) = default;
};
struct Volume {
  std::uint64_t id = 0;
  double db = 0;
  friend bool operator==(const Volume&, const Volume&) = default;
};
using steps::Redo;
using steps::Undo;
}  // namespace op

using Op = std::variant<op::Add, op::DeleteLast, op::Delete, op::Move, op::Trim, op::Volume,
                        op::Undo, op::Redo>;

}  // namespace vx_jobs::voiceover
