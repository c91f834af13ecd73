#pragma once
// fails. Owners load only through their row, so the policy lives in one place:
//
//   if (!media) return fail(media.error().text());   // the error policy
//
// application keeps the rows of its own records in vx_app/loaders.hpp.

#include <cstdint>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "vx_core/record.hpp"

namespace vx_jobs::loaders {

enum class Policy : std::uint8_t {
  // A file that is missing, unreadable or damaged counts as no file; nothing
  // is logged. Cached stage results are made again.
  absent,
  // The record's empty value. A damaged file is set aside first (and logged):
  // these owners save the record later, and that save must not destroy what
  // the damaged file still holds.
  empty,
  // The record's empty value; a damaged file stays where it is and nothing
  // is logged: it holds nothing that a later save could take from the user
  // (an undo log that the next edits write again, a log whose bad lines are
  // passed over).
  empty_kept,
  // No record; a damaged file is set aside and logged.
  set_aside,
  // The owner fails: "reading cache" and the file when it cannot be read, the
  // reading error's message when it does not load. The file stays.
  error,
};

enum class Form : std::uint8_t {
  whole,  // the file holds one value
  // One value per line, the row's record being their list: a line that does
  // not load (an empty one, one cut short by a writer still appending) is
  // passed over and the others come back in file order. The file as a whole
  // is never damaged.
  lines,
};

struct Row;

// A row's record, as the rows name it: kind<MediaInfo>.
template <class T>
inline constexpr auto kind = &vx_core::record::kind_of<T>;

struct Row {
  std::string_view record;  // the record's name, "MediaInfo"
  std::string_view file;    // under the job's work folder unless it says otherwise
  std::string_view owner;
  Policy policy;
  // A stored key or version is compared with the current one, and a
  // difference counts like a failed load (load_current).
  bool keyed;
  const vx_core::record::Kind& (*kind)();
  Form form = Form::whole;
};

// The rows of this table, in the order the modules list them.
namespace rows {
// Stage results and caches of the job's work folder, and files beside media.
extern const Row media_review;
extern const Row media_photos;
extern const Row speech_review;
extern const Row speech_compose;
extern const Row speech_analysis;
extern const Row warnings_review;
extern const Row warnings_analysis;
extern const Row extract_report;
extern const Row transcript;
extern const Row whisperx_part;
extern const Row retake;
extern const Row cached_plan;
extern const Row pin;
extern const Row title;
extern const Row visual;
// The user's edits, in the job's user-stage folder "review".
extern const Row plan_edits;
extern const Row edits_history;
extern const Row transitions;
extern const Row layers;
extern const Row layer_manifest;
// The user's libraries, beside the data folder.
extern const Row real_corpus;
extern const Row motion_edits;
// Caches of the job's work folder kept by the motion module.
extern const Row faces;
// Logs beside the job database.
extern const Row corrections;
}  // namespace rows

std::span<const Row* const> table();

// Why an owner with the error policy fails.
struct LoadError {
  std::string message;                        // "reading cache", or the reading error
  std::optional<std::filesystem::path> path;  // the file, when it could not be read
  std::string text() const;                   // "reading cache {path}" or the message
  friend bool operator==(const LoadError&, const LoadError&) = default;
};

namespace erased {
// false when the owner goes on without one.
std::expected<bool, LoadError> load(const Row& row, const std::filesystem::path& file, void* out);
[[noreturn]] void wrong_record(const Row& row);
}  // namespace erased

// one; an error only under the error policy.
template <class T>
std::expected<std::optional<T>, LoadError> load(const Row& row, const std::filesystem::path& file) {
  if (&row.kind() != &vx_core::record::kind_of<T>()) erased::wrong_record(row);
  T out{};
  auto got = erased::load(row, file, &out);
  if (!got) return std::unexpected(std::move(got.error()));
  if (!*got) return std::optional<T>();
  return std::optional<T>(std::move(out));
}

// rows whose policy is not error.
template <class T>
T load_or_empty(const Row& row, const std::filesystem::path& file) {
  auto got = load<T>(row, file);
  return got && *got ? std::move(**got) : T{};
}

// like a failed load (the empty value under the empty policy, none otherwise).
template <class T, class IsCurrent>
std::expected<std::optional<T>, LoadError> load_current(const Row& row,
                                                        const std::filesystem::path& file,
                                                        IsCurrent&& is_current) {
  auto got = load<T>(row, file);
  if (!got || !*got || is_current(std::as_const(**got))) return got;
  if (row.policy == Policy::empty) return std::optional<T>(T{});
  return std::optional<T>();
}

}  // namespace vx_jobs::loaders
