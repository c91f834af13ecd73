#pragma once
// Settings sync: the rows that carry a chosen part of the settings between
// the user's machines, the three records kept in the settings table
// ("sync.state", "sync.mine", "sync.local"), and the rules by which a sync
// tick changes them. The tick itself (its lock, the server calls, storing
// the records) belongs to the accounts service; the functions here are the
// record rules it applies, in its order:
//   1. follow_local   the local snapshot follows this machine's rows;
//   2. note_pending   rows changed here become pending;
//   3. first_merge    once after sync is switched on or reset, then
//      merge_pull     on full ticks: pulled rows against pending and shadow;
//   4. apply_rows     the pulled values that win go into the settings;
//   5. push_batches / pushed  pending rows go to the server.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_app/settings/settings.hpp"
#include "vx_core/json_value.hpp"

namespace vx_app::sync {

using vx_core::json::Value;

// A row's value (null: the row was removed) and its stamp, in milliseconds
// since the Unix epoch; written as [value, stamp].
using Row = std::pair<Value, std::int64_t>;
// Rows by key, in ascending key order ("sync.local", `shadow`, `pending`).
using RowMap = std::map<std::string, Row>;
// This machine's rows: key to value.
using Rows = std::map<std::string, Value>;

struct State {
  bool enabled = true;     // sync switched on for this machine
  bool started = false;    // the first merge is done
  std::int64_t since = 0;  // the server's clock at the last pull
  RowMap shadow;           // rows known to be on the server, with the server's stamps
  RowMap pending;          // rows changed here and not yet pushed, with local stamps
  std::optional<std::int64_t> last_synced_at;
  friend bool operator==(const State&, const State&) = default;
};

struct Mine {
  std::map<std::string, std::int64_t> sent;  // the stamp last pushed per row
  bool other_mac = false;                    // another machine writes to this account
  friend bool operator==(const Mine&, const Mine&) = default;
};

inline constexpr std::string_view kStateKey = "sync.state";
inline constexpr std::string_view kMineKey = "sync.mine";
inline constexpr std::string_view kLocalKey = "sync.local";
inline constexpr std::size_t kPushBatch = 500;

// The settings synced as whole values, in the order they are looked up.
extern const std::array<std::string_view, 52> kSyncedNames;
// The lists synced entry by entry as "fav.<list>.<item>" rows.
extern const std::array<std::string_view, 5> kFavoriteLists;

// -- Rows

// The rows of a settings object: "s.<name>" for each synced name it holds;
// "caption_saved.<id>" and "text_styles.<id>" for each element with a string
// "id"; "fav.<list>.<item>" = true for each string item of the favourites.
// Two sources of one key keep the later. Never fails.
Rows rows_of(const Value& settings);
// This machine's rows: the settings as a new video gets them (the new-video
// defaults laid over them), and "v.start_style".
Rows local_rows(const settings::Settings& settings, const settings::VideoOptions& defaults);
// Writes one pulled row into a settings object: an "s." row of a synced
// name sets the member; a "fav." row of a favourites list moves the item to
// the end (true) or removes it; a "caption_saved." or "text_styles." row
// replaces, appends (a value) or removes (null) the element with that id.
// Anything else, and lists that are not arrays, change nothing.
void apply(Value& settings, std::string_view key, const Value& value);

// -- The server's rows

struct Pulled {
  std::string key;
  Value value;  // null: removed, or sent without a value
  std::int64_t changed_at = 0;
  friend bool operator==(const Pulled&, const Pulled&) = default;
};
struct PullReply {
  std::vector<Pulled> items;
  std::int64_t now = 0;
};
// A pull's reply {"items": [...], "now": n}: an item without a string "key"
// or with a "changed_at" that is not a signed 64-bit integer is skipped; a
// "now" that is missing or not such an integer counts as 0.
PullReply read_pull_reply(const Value& reply);
// The body of a push: {"items": [{"key", "value", "changed_at"}, ...]}.
Value push_body(const std::vector<Pulled>& rows);
// The body of a pull: {"since": n}.
Value pull_body(std::int64_t since);

// -- Stored records (text that is missing or does not read: the defaults;
// a missing or unreadable snapshot: none)

State read_state(std::optional<std::string_view> text);
Mine read_mine(std::optional<std::string_view> text);
std::optional<RowMap> read_local(std::optional<std::string_view> text);
std::string text_of(const State& state);
std::string text_of(const Mine& mine);
std::string text_of(const RowMap& local);

// -- The rules of a tick

// The snapshot follows the rows: a key whose value changed (a row that went
// away counts as null) gets [value, now], or stamp 0 when there was no
// snapshot at all. Returns whether the snapshot must be written.
bool follow_local(std::optional<RowMap>& local, const Rows& rows, std::int64_t now);
// Every row whose value differs from what is pending, or else from the
// server's copy, becomes pending with the stamp now.
void note_pending(State& state, const Rows& rows, std::int64_t now);
// A pulled value this machine did not push (no stamp sent, or another one)
// means another machine writes to the account.
void note_other_mac(Mine& mine, const Pulled& row);

// The rows pulled values to apply to the settings, in pull order.
using ToApply = std::vector<std::pair<std::string, Value>>;
// The first merge over every row on the server: the newer side wins; rows
// the server lacks become pending. After the values applied, the caller sets
// `started` and `since` (merged).
ToApply first_merge(State& state, Mine& mine, const std::vector<Pulled>& all, const Rows& rows,
                    const RowMap& local, std::int64_t now);
// The rows changed on the server since the last pull: a pending change
// stamped later than the server's is kept (the pulled row is ignored);
// otherwise the server's value wins.
ToApply merge_pull(State& state, Mine& mine, const std::vector<Pulled>& pulled, const Rows& rows);
// Marks a merge whose values were applied: `started`, and `since` = the
// pull's "now".
void merged(State& state, std::int64_t pull_now);
// The pending rows in key order, at most kPushBatch a request.
std::vector<std::vector<Pulled>> push_batches(const State& state);
// After every request of a push succeeded: the rows are the server's now.
void pushed(State& state, Mine& mine);

// Switching sync on or off, or after the server's rows were deleted: a new
// state that will merge again.
State reset(bool enabled);
// The summary the interface shows.
Value summary(bool available, const State& state, bool local_only, const Mine& mine);

// -- Applying pulled values to the settings

struct Applied {
  settings::Settings settings;
  std::vector<std::string> dropped;  // keys of rows that were left out
};
// Applies the rows one by one. A row is kept only when the settings still
// read afterwards and would be accepted as a change made on this machine
// (the file-name template, the key terms and the custom pause cap checked,
// every field normalised as such a change is); any other row is left out
// and logged, and the others still apply.
Applied apply_rows(const settings::Settings& current, const ToApply& rows,
                   const settings::EditChecks& checks);

}  // namespace vx_app::sync
