#pragma once
// The history log of one job: the steps of all its edit stores in one time
// order, so that one undo menu can undo and redo across stores or go to a
// chosen step. Kept as "undo_history.json" in the job's "review" folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/json_value.hpp"

namespace vx_app::history {

struct Entry {
  std::uint64_t id = 0;  // from 1, never reused within a log
  std::string label;     // the text shown for the step
  std::string store;     // the edit store the step belongs to
  std::uint64_t at = 0;  // milliseconds since the Unix epoch
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct Log {
  std::uint64_t next = 0;   // steps ever recorded
  std::vector<Entry> undo;  // oldest first
  std::vector<Entry> redo;  // in the order undone, the newest undone last
  friend bool operator==(const Log&, const Log&) = default;
};

inline constexpr std::string_view kFile = "undo_history.json";
inline constexpr std::size_t kMaxUndo = 1000;
inline constexpr std::string_view kGone = "That step isn't in the history any more.";

// The edit stores and where each keeps its own undo list: a file of the
// review folder, or (for "voiceover") the job row's `voiceover` column, given
// as the empty text. None for a name that is not a store.
std::optional<std::string_view> store_file(std::string_view store);

// What an edit's operation did to the history: its key "op" is "undo",
// "redo", or anything else for a new labelled step.
enum class Action { Undo, Redo, Step };
Action action_of(std::string_view op);

// A store's undo list as the log sees it around an edit: its length and the
// compact text of its newest step (none when empty or unreadable).
struct Mark {
  std::size_t length = 0;
  std::optional<std::string> last;
};
// From the store's state: a JSON value whose key "undo" is the list, or none
// when the state could not be read.
Mark mark_of(const std::optional<vx_core::json::Value>& state);

// The text shown for a step of `store` made by the operation `op` with its
// JSON arguments: a "label" the operation carries, else the store's own
// name for the operation, else the operation's name as words.
std::string label(std::string_view store, std::string_view op, const vx_core::json::Value& args);

// Applies one edit of `store` to the log; returns whether the log changed
// (and must be written and announced).
bool update(Log& log, std::string_view store, Action action, std::string_view label,
            const Mark& before, const Mark& after, std::uint64_t now_ms);

// Going to a step: the list that holds the id (undo: the step will be
// undone; redo: redone), none when it is in neither.
enum class Side { Undo, Redo };
std::optional<Side> side_of(const Log& log, std::uint64_t id);
// Removes every entry with the id from both lists (a store that had nothing
// more to undo or redo); returns whether any was removed.
bool drop(Log& log, std::uint64_t id);

// The log of a review folder: a folder or file that is missing or does not
// read gives the empty log.
Log load(const std::filesystem::path& review_dir);
// Writes the log compactly and atomically; a failure is passed over.
void save(const std::filesystem::path& review_dir, const Log& log);

// What the interface is sent: {"undo": [...], "redo": [...]}, each newest
// first.
vx_core::json::Value listing(const Log& log);

}  // namespace vx_app::history
