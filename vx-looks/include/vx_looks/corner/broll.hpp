#pragma once
// B-roll of the speaker-in-corner layout: the plan of blocks along the edited
// video with the candidates for each ("broll_{key}.json" in the work folder's
// "corner"), the user's changes with their undo and redo ("broll.json" in
// the user stage "review"), and the edit operation the interface sends.
// Plans written when the user's footage was called "folder" still read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vx_jobs/op_steps.hpp"

namespace vx_jobs::corner::broll {

enum class Provider : std::uint8_t { Own };

struct Candidate {
  Provider provider = Provider::Own;
  std::string id;  // for one of the user's backgrounds, its fingerprint
  std::string author;
  double duration = 0;  // seconds; a still picture is given 3600
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string hd_url;  // where the full-quality file is, as text
  bool photo = false;
  std::optional<std::array<double, 2>> subject;  // fractions of width and height
  friend bool operator==(const Candidate&, const Candidate&) = default;
};

// "own-" and the lower-cased id: how choices and swaps name a candidate.
std::string key(const Candidate& candidate);
// The file the composition reads: `hd_url` when it is an absolute local
// path; none for an address such as "https://…" or a relative name, which
// must never be opened as a file.
std::optional<std::filesystem::path> local_file(const Candidate& candidate);

struct Pick {
  Candidate cand;
  double in_s = 0;  // where in the footage the block starts showing it
  std::uint8_t score = 0;
  std::string reason;
  bool fits = false;
  friend bool operator==(const Pick&, const Pick&) = default;
};

// Positions count audio samples of the edited output at the plan's source
// rate; a block covers its start up to, not including, its end.
struct Slot {
  std::size_t topic = 0;
  std::string title;
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::size_t first_word = 0;
  std::size_t last_word = 0;  // equal to first_word when no word falls in the block
  std::vector<std::string> queries;
  std::string text;  // the words spoken in the block
  friend bool operator==(const Slot&, const Slot&) = default;
};

struct SlotPlan {
  Slot slot;
  std::vector<Pick> picks;  // best first
  friend bool operator==(const SlotPlan&, const SlotPlan&) = default;
};

struct Plan {
  std::string key;  // 24 lower-case hex digits; names the file
  std::string world;
  std::string vibe;
  std::vector<SlotPlan> slots;  // block numbers are positions here
  std::vector<std::string> notes;
  friend bool operator==(const Plan&, const Plan&) = default;
};

// The user's choice for a block, tagged "kind".
struct Clip {
  std::string key;  // a candidate's key
  friend bool operator==(const Clip&, const Clip&) = default;
};
struct Off {
  friend bool operator==(const Off&, const Off&) = default;
};
using Choice = std::variant<Clip, Off>;

struct Times {
  std::int64_t start = 0;
  std::int64_t end = 0;
  double head_s = 0;  // seconds into the footage
  std::uint32_t row = 0;
  friend bool operator==(const Times&, const Times&) = default;
};

struct Snapshot {
  std::map<std::size_t, Choice> choices;  // by block number
  std::map<std::size_t, Times> times;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

struct Edits {
  std::string plan;  // the key of the plan these edits belong to
  Snapshot now;
  std::vector<Snapshot> undo;  // most recent last
  std::vector<Snapshot> redo;
  friend bool operator==(const Edits&, const Edits&) = default;
};

// The first pick that fits; none when none does.
const Pick* auto_pick(const SlotPlan& slot);
// What block `index` shows under `now`: the automatic pick without a choice,
// the pick with the chosen key for a clip (none when no pick has it), none
// when switched off.
const Pick* shown(const SlotPlan& slot, std::size_t index, const Snapshot& now);
// Where block `index` lies: its moved span and row, else the slot's own span
// on row 0.
Times placing(const SlotPlan& slot, std::size_t index, const Snapshot& now);

// The edit operation of the B-roll blocks, tagged "op".
struct Swap {
  std::size_t slot = 0;
  std::string key;
  friend bool operator==(const Swap&, const Swap&) = default;
};
struct Delete {
  std::size_t slot = 0;
  friend bool operator==(const Delete&, const Delete&) = default;
};
struct Restore {
  std::size_t slot = 0;
  friend bool operator==(const Restore&, const Restore&) = default;
};
struct Move {
  std::size_t slot = 0;
  std::int64_t at = 0;
  std::optional<std::uint32_t> row;  // none keeps the block's row
  friend bool operator==(const Move&, const Move&) = default;
};
struct Trim {
  std::size_t slot = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
  friend bool operator==(const Trim&, const Trim&) = default;
};
using EditOp = std::variant<Swap, Delete, Restore, Move, Trim, steps::Undo, steps::Redo>;

// "broll_{key}.json" in the work folder's "corner".
std::filesystem::path plan_path(const std::filesystem::path& work_dir, std::string_view key);
// None when the file is missing or does not read; the planner makes it again.
std::optional<Plan> load_plan(const std::filesystem::path& work_dir, std::string_view key);
std::expected<void, std::string> save_plan(const std::filesystem::path& work_dir, const Plan& plan);

// The edits of plan `key` from "broll.json" in the review folder; fresh
// edits for that plan when the file is missing or belongs to another plan.
// A damaged file is set aside first, so that the next save cannot replace it.
Edits load_edits(const std::filesystem::path& review_dir, std::string_view key);
std::expected<void, std::string> save_edits(const std::filesystem::path& review_dir,
                                            const Edits& edits);

}  // namespace vx_jobs::corner::broll
