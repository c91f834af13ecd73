#pragma once
// Motion zooms: their strength (the same three names as the animation
// strength, but a choice of its own), the kind of a zoom, the easing of a
// hand-set key, the zoom punches fixed to one kept stretch of a video item's
// source, the user's zoom edits with their undo history ("motion.json"), the
// cached face track ("faces.json"), the zooms the motion state shows and the
// edit operations the interface sends.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vx_core/files.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_jobs/op_steps.hpp"

namespace vx_jobs::motion {

enum class Strength : std::uint8_t { Subtle, Normal, Punchy };
enum class Kind : std::uint8_t { Push, Punch, Slow, List, Custom };
enum class Ease : std::uint8_t { Smooth, Linear, Instant };

// One keyframe of a zoom.
struct Key {
  std::int64_t at = 0;
  double v = 0;         // the zoom at that position
  bool ease = false;    // the step towards this key is eased
  bool linear = false;  // the step is linear
  friend bool operator==(const Key&, const Key&) = default;
};

// A face box: left, top, width, height as fractions of the frame.
using FaceBox = std::array<double, 4>;

// One zoom over its own span.
struct ClipZoomPart {
  Kind kind = Kind::Push;
  std::uint32_t amount_pct = 0;  // no upper limit when read
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::vector<Key> keys;
  std::vector<FaceBox> faces;  // the faces that frame the zoom
  friend bool operator==(const ClipZoomPart&, const ClipZoomPart&) = default;
};

// The zooms of one kept stretch: a video item's "zoom".
struct ClipZoom {
  vx_core::schema::plan::Keep keep;
  std::int64_t from = 0;  // a start position, in the units of the zooms' spans
  std::vector<ClipZoomPart> zooms;
  friend bool operator==(const ClipZoom&, const ClipZoom&) = default;
};

// ---------------------------------------------------------------------------
// The user's edits ("motion.json" in the user-stage folder "review").

// A keyframe the user placed, on the source timeline.
struct HandKey {
  std::int64_t src = 0;
  double pct = 0;  // the zoom there, in percent
  Ease ease = Ease::Smooth;
  friend bool operator==(const HandKey&, const HandKey&) = default;
};

// The user's change to one automatic zoom; each value set overrides the
// zoom's own.
struct Change {
  bool deleted = false;
  std::optional<std::uint32_t> amount_pct;
  std::optional<std::uint32_t> step_pct;
  std::optional<std::vector<HandKey>> keys;
  std::optional<Kind> kind;
  std::optional<std::uint32_t> word;
  std::optional<std::int64_t> end_src;
  friend bool operator==(const Change&, const Change&) = default;
};

// A zoom the user added. Keys present but empty differ from no keys.
struct Added {
  std::string key;
  std::uint32_t word = 0;
  std::optional<std::uint32_t> amount_pct;  // none: the default amount
  std::optional<std::vector<HandKey>> keys;
  std::optional<Kind> kind;  // none with keys counts as custom
  std::optional<std::int64_t> end_src;
  friend bool operator==(const Added&, const Added&) = default;
};

// The kind an added zoom plays as: its own, or custom when it only has keys.
std::optional<Kind> added_kind(const Added& added);

// The editable part of the edits, as undo and redo keep it.
struct Snapshot {
  std::map<std::string, Change> changed;
  std::vector<Added> added;
  std::uint32_t next = 0;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

struct Edits {
  std::optional<bool> enabled;  // none: the user never chose
  bool by_hand = false;
  std::map<std::string, Change> changed;  // by zoom key
  std::vector<Added> added;
  std::uint32_t next = 0;
  std::vector<Snapshot> undo;  // the last one is what an undo restores
  std::vector<Snapshot> redo;
  std::optional<std::uint32_t> rules;  // kept as read for the motion module
  friend bool operator==(const Edits&, const Edits&) = default;
};

std::filesystem::path edits_path(const std::filesystem::path& review_dir);
// A missing or unreadable file is the empty record; a damaged one is set
// aside first, so that the next save cannot lose what it holds.
Edits load_edits(const std::filesystem::path& review_dir);
std::expected<void, vx_core::files::FileError> save_edits(const std::filesystem::path& review_dir,
                                                          const Edits& edits);

// Steps the zoom edits back or forward: the current changes, added zooms and
// counter trade places with the last state of `undo` (or `redo`). The switch,
// `by_hand` and `rules` stay. Fails with "nothing to undo" / "nothing to redo".
std::expected<void, std::string> undo(Edits& edits);
std::expected<void, std::string> redo(Edits& edits);

// ---------------------------------------------------------------------------
// The face track ("faces.json" in the job folder's "visual" folder).

// A face box at a frame's time, in source audio samples.
using FaceSample = std::pair<std::int64_t, FaceBox>;

struct Faces {
  std::string hash;  // see faces_hash
  std::vector<FaceSample> samples;
  friend bool operator==(const Faces&, const Faces&) = default;
};

// The cache key of a face track: the first 32 hex digits of BLAKE3 over
// "faces-v1", the source media's digest text and the track's setting (four
// bytes, little-endian).
std::string faces_hash(std::string_view media_digest, std::uint32_t setting);
std::filesystem::path faces_path(const std::filesystem::path& visual_dir);
// The track when the file reads and was made for this media and setting;
// none otherwise, and nothing is reported.
std::optional<Faces> load_faces(const std::filesystem::path& visual_dir,
                                std::string_view media_digest, std::uint32_t setting);
// Written on one line, making the folder when missing.
std::expected<void, vx_core::files::FileError> save_faces(const std::filesystem::path& visual_dir,
                                                          const Faces& faces);

// ---------------------------------------------------------------------------
// The zooms of the motion state sent to the interface.

// A hand-set keyframe as the state shows it, with the bounds it may move in.
struct HandKeyState {
  std::int64_t at = 0;
  double pct = 0;
  Ease ease = Ease::Smooth;
  std::int64_t min = 0;
  std::int64_t max = 0;
  friend bool operator==(const HandKeyState&, const HandKeyState&) = default;
};

struct Zoom {
  std::string key;
  Kind kind = Kind::Push;
  bool auto_ = false;  // "auto": placed automatically
  std::uint32_t word = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::uint32_t amount_pct = 0;
  std::vector<Key> keys;
  std::vector<std::int64_t> steps;  // the step positions of a stepped zoom
  std::optional<std::uint32_t> step_pct;
  std::vector<std::uint32_t> step_words;
  bool hand = false;  // the keyframes were set by hand: `kf` holds them
  std::vector<HandKeyState> kf;
  friend bool operator==(const Zoom&, const Zoom&) = default;
};

// ---------------------------------------------------------------------------
// The edit operations of the zoom panel, tagged "op". Positions are on the
// output timeline; percentages are limited when applied, not when read.

namespace op {
struct Delete {
  std::string key;
  friend bool operator==(const Delete&, const Delete&) = default;
};
struct Amount {
  std::string key;
  std::uint32_t amount_pct = 0;
  friend bool operator==(const Amount&, const Amount&) = default;
};
struct Step {
  std::string key;
  std::uint32_t step_pct = 0;
  friend bool operator==(const Step&, const Step&) = default;
};
struct AddPunch {
  std::int64_t at = 0;
  friend bool operator==(const AddPunch&, const AddPunch&) = default;
};
struct MoveKey {
  std::string key;
  unsigned long i = 0;
  std::int64_t at = 0;
  friend bool operator==(const MoveKey&, const MoveKey&) = default;
};
struct Move {
  std::string key;
  std::int64_t at = 0;
  friend bool operator==(const Move&, const Move&) = default;
};
struct KeyPct {
  std::string key;
  unsigned long i = 0;
  double pct = 0;
  friend bool operator==(const KeyPct&, const KeyPct&) = default;
};
struct KeyEase {
  std::string key;
  unsigned long i = 0;
  Ease ease = Ease::Smooth;
  friend bool operator==(const KeyEase&, const KeyEase&) = default;
};
struct DeleteKey {
  std::string key;
  unsigned long i = 0;
  friend bool operator==(const DeleteKey&, const DeleteKey&) = default;
};
struct AddKey {
  std::int64_t at = 0;
  friend bool operator==(const AddKey&, const AddKey&) = default;
};
using steps::Redo;
using steps::Reset;
using steps::Undo;
}  // namespace op

using EditOp =
    std::variant<op::Delete, op::Amount, op::Step, op::AddPunch, op::MoveKey, op::Move, op::KeyPct,
                 op::KeyEase, op::DeleteKey, op::AddKey, op::Reset, op::Undo, op::Redo>;

}  // namespace vx_jobs::motion
