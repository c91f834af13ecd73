#pragma once
// The job store: one SQLite file ("vantrel.sqlite") holding a row per job and
// a small key-value table of settings. One connection behind one mutex; every
// operation holds the mutex for its whole run, so the guards written into the
// statements (a cancelled row is never overwritten, a claim is one statement)
// are all the coordination the threads need.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vx_core/json_value.hpp"

namespace vx_app::db {

// A failure of the store: SQLite's extended result code and message, or a
// refusal of the store itself (code 0) such as an unknown column or state.
// A store that cannot be opened is refused with a whole sentence for the
// user (`sentence`): what happened and what to do about it.
struct DbError {
  int code = 0;
  std::string message;
  bool sentence = false;
  friend bool operator==(const DbError&, const DbError&) = default;
};

template <class T>
using Result = std::expected<T, DbError>;

// Milliseconds since the Unix epoch; 0 before 1970, clamped at the largest
// signed 64-bit value. Every time the store writes comes from here.
std::int64_t now_ms();
std::int64_t millis_since_epoch(std::chrono::system_clock::time_point t);

// The nine states in which a worker is running a job's stages.
inline constexpr std::array<std::string_view, 9> kActiveStates = {
    "combining", "probing", "extracting", "acoustic", "transcribing",
    "merging",   "retake",  "planning",   "verifying"};
bool is_active_state(std::string_view state);
// Every state a row may hold: 'queued', the active ones, 'ready_for_review',
// 'done', 'rendering', 'failed', 'cancelled'.
bool is_known_state(std::string_view state);

// The text stored for a job that stopped on an internal error.
inline constexpr std::string_view kInternalErrorMessage =
    "Morvane stopped on an internal error while working on this video. Try again; if it "
    "happens again, tell us.";
// Runs in a row that may end in an internal error before a job is given up.
inline constexpr std::int64_t kPanicLimit = 2;

// One row as the rest of the system reads it and the interface receives it.
struct JobRow {
  std::int64_t id = 0;
  std::string path;
  std::string name;
  std::int64_t size = 0;
  std::string state;
  std::optional<std::string> failed_stage;
  double progress = 0;
  std::optional<std::string> error;  // already passed through the quiet redaction
  std::optional<std::string> blake3;
  std::int64_t position = 0;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<vx_core::json::Value> summary;
  std::optional<vx_core::json::Value> exports;
  std::optional<std::string> title;
  std::optional<std::string> title_source;
  std::optional<std::string> verdict;
  std::optional<std::string> verdict_note;
  std::optional<double> verdict_time;
  std::optional<std::int64_t> opened_at;
  std::optional<std::int64_t> part_of;
  std::optional<std::string> kind;
  std::optional<std::int64_t> clip_of;
  std::optional<std::int64_t> clip_index;
  std::optional<std::pair<double, double>> clip_range;
  // Filled in by the application core, never stored.
  std::optional<vx_core::json::Value> stale;
  std::optional<std::string> waiting;
  bool original_missing = false;
};

// The row's JSON form for the interface: "id" to "opened_at" always present
// (null when empty), the project and clip keys, "stale" and "waiting" only
// when set, "original_missing" only when true; "error" is the sentence shown
// to the user for the stored text.
vx_core::json::Value to_value(const JobRow& row);

// Every column of one row, in the table's order, with its typed value.
struct Blob {
  std::vector<unsigned char> bytes;
  friend bool operator==(const Blob&, const Blob&) = default;
};
using CellValue = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;
struct Cell {
  std::string column;
  CellValue value;
  friend bool operator==(const Cell&, const Cell&) = default;
};
using Snapshot = std::vector<Cell>;

// An export cut off by the end of the process: its destination folder and the
// job's source file.
struct InterruptedExport {
  std::string dest;
  std::string path;
  friend bool operator==(const InterruptedExport&, const InterruptedExport&) = default;
};
struct Recovery {
  std::int64_t resumed = 0;  // requeued plus returned from rendering
  std::vector<InterruptedExport> exports;
};

// The JSON columns of projects and voice-overs that the generic operations may
// touch; their names are the only ones ever built into a statement.
enum class ProjectColumn { Adds, History, Voiceover };
std::string_view column_name(ProjectColumn column);
std::optional<ProjectColumn> project_column(std::string_view name);

class Db {
 public:
  // Opens or creates the file and brings its schema up to date. A new file
  // is made whole beside its name and then moved there, so a file at the
  // name that is empty, damaged or no store at all is never taken for a new
  // one: it is refused before anything is written to it.
  static Result<Db> open(const std::filesystem::path& path);

  Db(Db&&) noexcept;
  Db& operator=(Db&&) noexcept;
  ~Db();

  // Adding and reading. `insert` answers none when the canonical path is
  // already present (nothing is inserted then).
  Result<std::optional<std::int64_t>> insert(std::string_view path, std::string_view canon,
                                             std::string_view name, std::int64_t size);
  Result<std::int64_t> insert_clip(std::string_view path, std::string_view name, std::int64_t size,
                                   std::int64_t clip_of, std::int64_t clip_index, double start,
                                   double end);
  Result<std::optional<JobRow>> get(std::int64_t id);
  Result<std::vector<JobRow>> list();

  // Queue and stages. `set_stage` writes only one of the active states.
  Result<std::optional<JobRow>> claim_next();
  Result<void> set_stage(std::int64_t id, std::string_view state, double progress);
  Result<void> set_progress(std::int64_t id, double progress);
  Result<void> finish(std::int64_t id, std::string_view blake3,
                      const vx_core::json::Value& summary);
  Result<bool> clip_ready(std::int64_t id, std::string_view blake3,
                          const vx_core::json::Value& summary);
  Result<void> fail(std::int64_t id, std::string_view stage, std::string_view message);
  Result<void> fail_panicked(std::int64_t id, std::string_view stage);

  // The user's actions.
  Result<bool> cancel(std::int64_t id);
  Result<bool> requeue(std::int64_t id);
  Result<bool> requeue_reanalyse(std::int64_t id);

  // Exports.
  Result<bool> start_render(std::int64_t id, std::string_view dest);
  Result<void> finish_render(std::int64_t id, bool done, const vx_core::json::Value& results);

  // Removal with undo, and order.
  Result<bool> delete_job(std::int64_t id);
  Result<std::optional<Snapshot>> snapshot(std::int64_t id);
  Result<bool> restore(const Snapshot& snapshot);
  Result<void> reorder(std::int64_t id, std::optional<std::int64_t> before);

  // Start-up recovery and cache eviction.
  // `after_clean_quit`: the last run ended in the orderly shutdown, so the
  // runs it cut short were stopped by the user, not by the job.
  Result<Recovery> recover_with_exports(bool after_clean_quit = false);
  Result<bool> evict(std::int64_t id, std::string_view message);

  // Per-job fields.
  Result<bool> set_opened(std::int64_t id);
  Result<bool> set_options(std::int64_t id, std::string_view options_json);
  Result<std::optional<std::string>> options(std::int64_t id);
  Result<std::vector<std::int64_t>> without_options();
  Result<bool> set_part_of(std::int64_t id, std::int64_t project);
  Result<bool> set_kind(std::int64_t id, std::optional<std::string_view> kind);
  Result<bool> set_clip(std::int64_t id, std::int64_t clip_index, double start, double end);
  Result<bool> set_media(std::int64_t id, std::string_view path, std::int64_t size,
                         std::string_view blake3, const vx_core::json::Value& summary);
  Result<std::int64_t> relocate(std::string_view old_path, std::string_view old_canon,
                                std::string_view new_path, std::string_view new_canon);
  Result<void> set_auto_title(std::int64_t id, std::string_view title);
  Result<bool> set_user_title(std::int64_t id, std::string_view title);
  Result<bool> reset_title(std::int64_t id);
  Result<bool> set_verdict(std::int64_t id, std::optional<std::string_view> verdict,
                           std::optional<std::string_view> note, std::optional<double> time);
  Result<std::optional<std::string>> project_json(std::int64_t id, ProjectColumn column);
  Result<bool> set_project_json(std::int64_t id, ProjectColumn column, std::string_view json);

  // Settings.
  Result<std::optional<std::string>> setting(std::string_view key);
  Result<void> set_setting(std::string_view key, std::string_view value);

  struct Impl;

 private:
  explicit Db(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// A connection of its own on a database file, for copying it while the store
// (or another process) keeps writing.
class Connection {
 public:
  static Result<Connection> open(const std::filesystem::path& path);
  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  ~Connection();
  struct Handle;

 private:
  friend Result<std::int64_t> vacuum_into(Connection&, const std::filesystem::path&);
  explicit Connection(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

// Writes a complete, consistent copy of the connection's database to a new
// file; returns the number of rows the database reports changed.
Result<std::int64_t> vacuum_into(Connection& connection, const std::filesystem::path& dest);

}  // namespace vx_app::db
