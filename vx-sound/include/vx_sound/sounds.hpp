#pragma once
// Sound effects: the role of a sound and the edge of the word a placed sound
// is tied to; the library (built-in sounds, the shipped pack's index and the
// user's own sounds in "library.json"), the job's sound edits ("sounds.json")
// with their undo history, the placed sounds the timeline shows, and the
// operations the interface sends.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vx_core/files.hpp"
#include "vx_core/json_value.hpp"
#include "vx_jobs/op_steps.hpp"

namespace vx_jobs::sounds {

enum class Role : std::uint8_t { Riser, Swoosh, Ching, Pop };
enum class Anchor : std::uint8_t { Start, End };

// ---------------------------------------------------------------------------
// The library.

// One library sound; the user's sounds are stored as these.
struct Sound {
  std::string id;
  std::string name;
  Role role = Role::Pop;
  std::filesystem::path file;
  bool builtin = false;
  double duration_s = 0;
  double peak_s = 0;  // from the sound's start
  double level_db = 0;
  std::optional<std::string> category;
  std::vector<std::string> tags;
  std::string description;
  std::optional<std::string> pack;
  std::vector<float> peaks;  // the waveform for drawing
  std::optional<std::string> source;
  std::optional<double> prepared_gain_db;
  friend bool operator==(const Sound&, const Sound&) = default;
};

// One sound of the shipped pack's "index.json"; only ever read.
struct IndexEntry {
  std::string id;
  std::string pack;
  std::string file;  // relative to the "library" folder that holds the index
  std::string category;
  std::string name;
  std::string description;
  std::vector<std::string> tags;
  double duration_s = 0;
  double peak_s = 0;
  double level_db = 0;
  friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};

// The user's own library ("library.json" in the user's sound folder).
struct UserLibrary {
  std::vector<Sound> sounds;
  std::map<Role, std::string> defaults;  // the sound id chosen for each role
  friend bool operator==(const UserLibrary&, const UserLibrary&) = default;
};

// The library as the sound-library command lists it.
struct Library {
  std::vector<Sound> sounds;
  std::map<Role, std::string> defaults;
  friend bool operator==(const Library&, const Library&) = default;
};

// The role a pack category gives its sounds: "Riser" a riser, "Whoosh" and
// "Swipe" a swoosh, "Money" a ching, anything else (case counts) a pop.
Role role_of_category(std::string_view category);

// The pack's sounds from "index.json" in `library_dir`: built in, their
// files beside the index. A missing, unreadable or broken index is an empty
// pack, and an entry whose file would lie outside `library_dir` is left out.
std::vector<Sound> pack_sounds(const std::filesystem::path& library_dir);

// The user's sound folder: "sounds" beside the job database in the data
// folder.
std::filesystem::path user_dir(const std::filesystem::path& data_dir);
std::filesystem::path user_library_path(const std::filesystem::path& user_dir);
// The user's library with every file in `user_dir`; a damaged file is set
// aside first and the library is empty.
UserLibrary load_user_library(const std::filesystem::path& user_dir);
// Writes the library with each file cut to its bare name.
std::expected<void, vx_core::files::FileError> save_user_library(
    const std::filesystem::path& user_dir, const UserLibrary& library);

// The library's fixed categories with how many of `sounds` carry each, as
// the sound-library answer lists them under "categories".
vx_core::json::Value categories(const std::vector<Sound>& sounds);

// ---------------------------------------------------------------------------
// The job's sound edits ("sounds.json" in the user-stage folder "review").

// The hand-set position and trim of a placed sound; all defaults: no hand
// edits.
struct Hand {
  std::int64_t head = 0;            // samples cut from the sound's start
  std::optional<std::int64_t> len;  // at most this many samples play
  std::uint32_t lane = 0;
  std::optional<std::int64_t> at;      // where the sound's peak falls
  std::optional<std::int64_t> offset;  // from the word edge, in samples
  bool is_default() const { return head == 0 && lane == 0 && !len && !at && !offset; }
  friend bool operator==(const Hand&, const Hand&) = default;
};

struct Placement {
  std::string key;
  std::string sound;  // a library sound's id
  Role role = Role::Pop;
  std::uint32_t word = 0;
  Anchor anchor = Anchor::Start;
  std::int32_t offset_ms = 0;
  std::int32_t volume_db = 0;
  bool muted = false;
  Hand hand;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// What a change does to a placement's hand part: leaves it (absent from the
// file), takes it away (null) or sets it.
struct HandChange {
  bool touched = false;
  std::optional<Hand> hand;
  friend bool operator==(const HandChange&, const HandChange&) = default;
};

// The user's change to one automatic placement.
struct Change {
  bool deleted = false;
  std::optional<std::string> sound;
  std::optional<std::uint32_t> word;  // moves only together with `anchor`
  std::optional<Anchor> anchor;
  std::optional<std::int32_t> offset_ms;
  std::optional<std::int32_t> volume_db;
  std::optional<bool> muted;
  HandChange hand;
  friend bool operator==(const Change&, const Change&) = default;
};

struct Snapshot {
  std::map<std::string, Change> changed;
  std::vector<Placement> added;
  std::uint32_t next = 0;
  std::optional<std::vector<Placement>> kept;  // none: not recorded
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

struct Edits {
  std::map<std::string, Change> changed;  // by automatic placement key
  std::vector<Placement> added;
  std::uint32_t next = 0;  // the next added placement is "added:{next + 1}"
  std::vector<Placement> kept;
  std::vector<Snapshot> undo;
  std::vector<Snapshot> redo;
  friend bool operator==(const Edits&, const Edits&) = default;
};

// The user's change applied to an automatic placement: none when deleted;
// the sound, volume, mute and hand replaced where set; moved only when both
// the word and the edge are set, then with the change's offset (0 without).
std::optional<Placement> apply_change(const Change& change, Placement placement);
// Raises the counter and gives the key of the placement the user adds:
// "added:" and the new count.
std::string next_added_key(Edits& edits);

std::filesystem::path edits_path(const std::filesystem::path& review_dir);
Edits load_edits(const std::filesystem::path& review_dir);
std::expected<void, vx_core::files::FileError> save_edits(const std::filesystem::path& review_dir,
                                                          const Edits& edits);

// A placed sound as the timeline shows it; its compact text feeds the audio
// mix's cache key, so its form never varies.
struct Placed {
  std::string key;
  std::string sound;
  Role role = Role::Pop;
  bool auto_ = false;  // "auto"
  std::uint32_t word = 0;
  std::int64_t at = 0;
  std::int64_t start = 0;
  std::int64_t skip = 0;
  std::int64_t len = 0;
  std::int64_t fade_in = 0;
  double gain_db = 0;
  std::int32_t volume_db = 0;
  bool muted = false;
  std::int64_t head = 0;
  std::uint32_t lane = 0;
  bool linked = false;
  friend bool operator==(const Placed&, const Placed&) = default;
};

// ---------------------------------------------------------------------------
// The small steps of placing, measuring and listing sounds.

// A gap of `seconds` in placement units, rounded to nearest.
std::int64_t gap_units(double seconds, std::int64_t units_per_second);

// Over placed sounds sorted by (start, key), `auto_` marking the automatic
// ones the user has not touched: a swoosh closer than `gap` after the last
// kept swoosh goes when untouched; every other swoosh stays and is the new
// last kept one.
void thin_swooshes(std::vector<Placed>& placed, std::int64_t gap);
// The starts of the untouched automatic pops, in order.
std::vector<std::int64_t> pop_times(const std::vector<Placed>& placed);
// Drops the untouched automatic swooshes closer than `gap` to a pop time.
void drop_swooshes_near_pops(std::vector<Placed>& placed, std::span<const std::int64_t> pops,
                             std::int64_t gap);

// A placement on its way through resolving.
struct Entry {
  Placement placement;
  bool automatic = false;
  bool changed = false;  // the user overrode or added it
  friend bool operator==(const Entry&, const Entry&) = default;
};
// Appends the user's added placements: not automatic, changed.
void hand_entries(std::span<const Placement> added, std::vector<Entry>& entries);

// The built-in sounds of pack category `kind` that may accent a punch: not
// "glitch" or "hit", at most 1.5 s long, in library order.
std::vector<Sound> accent_candidates(std::span<const Sound> library, std::string_view kind);
// The candidate for the `use`-th punch of that kind (counting from 0), the
// house pack's sounds first; none without candidates.
std::optional<Sound> accent_of(std::span<const Sound> library, std::string_view kind,
                               std::size_t use);

// The mean square of each block of `block` samples; the last may be shorter.
std::vector<double> block_powers(std::span<const float> samples, std::size_t block);
// The time of a sound's peak from its 480-sample blocks at 48 kHz: the middle
// of the loudest block (the last of equals), 0.005 s without blocks.
double peak_time_s(std::span<const double> powers);
// The waveform of `samples` in `buckets` values: each the largest absolute
// sample of its stretch, capped at 1, to three decimals.
std::vector<float> peaks(std::span<const float> samples, std::size_t buckets);

// Each word trimmed, stripped of the surrounding characters that are neither
// letters, digits, "$", "," nor ".", and in lower case: where spoken amounts
// are sought.
std::vector<std::string> money_tokens(std::span<const std::string> words);

// The sounds whose file is there; the others are dropped without a word.
std::vector<Sound> existing_files(std::span<const Sound> sounds);
// The stored role choices whose sound is in `library` with exactly that
// role.
std::vector<std::pair<Role, std::string>> known_roles(const std::map<Role, std::string>& chosen,
                                                      std::span<const Sound> library);
// Removes every sound with this id.
void drop_entries(std::vector<Sound>& sounds, std::string_view id);

// ---------------------------------------------------------------------------
// The operations, tagged "op".

namespace op {
struct Move {
  std::string key;
  std::optional<std::int64_t> at;
  std::optional<std::int64_t> start;
  std::optional<std::uint32_t> lane;
  friend bool operator==(const Move&, const Move&) = default;
};
struct Delete {
  std::string key;
  friend bool operator==(const Delete&, const Delete&) = default;
};
struct Swap {
  std::string key;
  std::string sound;
  friend bool operator==(const Swap&, const Swap&) = default;
};
struct Add {
  std::string sound;
  std::int64_t at = 0;
  std::optional<std::uint32_t> lane;  // none: lane 0
  friend bool operator==(const Add&, const Add&) = default;
};
struct Trim {
  std::string key;
  std::int64_t start = 0;
  std::int64_t end = 0;
  friend bool operator==(const Trim&, const Trim&) = default;
};
struct Link {
  std::string key;
  bool linked = false;
  friend bool operator==(const Link&, const Link&) = default;
};
struct Volume {
  std::string key;
  std::int32_t volume_db = 0;
  bool muted = false;
  friend bool operator==(const Volume&, const Volume&) = default;
};
using steps::Redo;
using steps::Reset;
using steps::Undo;

struct SetRole {
  std::string id;
  Role role = Role::Pop;
  friend bool operator==(const SetRole&, const SetRole&) = default;
};
struct Rename {
  std::string id;
  std::string name;
  friend bool operator==(const Rename&, const Rename&) = default;
};
struct Remove {
  std::string id;
  friend bool operator==(const Remove&, const Remove&) = default;
};
struct SetDefault {
  Role role = Role::Pop;
  std::string id;
  friend bool operator==(const SetDefault&, const SetDefault&) = default;
};
}  // namespace op

using EditOp = std::variant<op::Move, op::Delete, op::Swap, op::Add, op::Trim, op::Link, op::Volume,
                            op::Reset, op::Undo, op::Redo>;
using LibraryOp = std::variant<op::SetRole, op::Rename, op::Remove, op::SetDefault>;

}  // namespace vx_jobs::sounds
