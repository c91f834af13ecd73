#pragma once
// The records of videos added to a finished project: each drop (or each file
// dropped into the Files panel) with its part jobs and progress, the
// project's media before each join, and adds the user took out of the list.
// The lists live as compact JSON in the project's job row ("adds",
// "history") and in two files of its import folder; every read of them is
// tolerant: whatever cannot be read counts as an empty list.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/files.hpp"
#include "vx_core/json_value.hpp"
#include "vx_core/schema/plan.hpp"

namespace vx_app::add_videos {

// States of an add.
inline constexpr std::string_view kMaking = "making";
inline constexpr std::string_view kReady = "ready";
inline constexpr std::string_view kJoining = "joining";
inline constexpr std::string_view kPlaced = "placed";
inline constexpr std::string_view kFailed = "failed";

struct Add {
  std::uint64_t id = 0;
  std::optional<std::int64_t> at;   // source sample of the join; none while it waits in the panel
  std::vector<std::int64_t> parts;  // part job ids, in drop order
  std::string state;
  bool panel = false;                // dropped into the Files panel rather than on the timeline
  std::optional<std::string> error;  // why it failed
  std::vector<std::string> names;    // the dropped files' names, in drop order
  double seconds = 0.0;              // total length: a photo 3, a video its probed duration
  friend bool operator==(const Add&, const Add&) = default;
};

// The project's media before one join.
struct Before {
  std::string path;
  std::int64_t size = 0;
  std::string blake3;
  vx_core::json::Value summary;  // the job's summary then; null when it had none
  friend bool operator==(const Before&, const Before&) = default;
};

// An add the user took out of the list, kept so the removal can be undone.
struct Removed {
  Add add;
  std::uint64_t index = 0;  // its position in the list when it was removed
  bool plan_step = false;   // the removal also took its clip off the timeline
  friend bool operator==(const Removed&, const Removed&) = default;
};

// The lists from their stored text (a NULL column is none): empty when the
// text is missing or does not read whole.
std::vector<Add> adds_from_text(std::optional<std::string_view> text);
std::vector<Before> history_from_text(std::optional<std::string_view> text);
// Compact JSON in list order.
std::string to_text(const std::vector<Add>& adds);
std::string to_text(const std::vector<Before>& history);

// The two removal stacks of a project, oldest first.
enum class Stack { removed, redo };
// "imports/projects/{project id}/removed.json" or ".../removed_redo.json"
// under the data folder.
std::filesystem::path stack_path(const std::filesystem::path& data_folder, std::int64_t project_id,
                                 Stack stack);
// Empty when the file is missing, unreadable or damaged.
std::vector<Removed> load_stack(const std::filesystem::path& file);
// Writes the stack compact and atomically, creating the folders.
std::expected<void, vx_core::files::FileError> save_stack(const std::filesystem::path& file,
                                                          const std::vector<Removed>& stack);

// The id of the first of `count` new adds: the larger of the clock in
// milliseconds and one more than the highest id in the list, so ids rise
// within a project also when the clock goes back. None when the ids would
// pass the largest 64-bit number.
std::optional<std::uint64_t> first_new_id(const std::vector<Add>& adds, std::uint64_t now_ms,
                                          std::uint64_t count);

// Where a drop at output position `drop` joins the project: the source start
// of the keep whose output start lies nearest (the first on a tie), or
// `source_end` when the end of the output lies strictly nearer, when the plan
// has no keeps, and when there is no drop point.
std::int64_t join_point(const vx_core::schema::plan::EditPlan& plan,
                        std::optional<std::int64_t> drop, std::int64_t source_end);

// Brings a removed add back: any add with its id leaves the list, and it
// goes in at its former position, or at the end of a shorter list.
void bring_back(std::vector<Add>& adds, const Removed& removed);

}  // namespace vx_app::add_videos
