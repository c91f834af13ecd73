#pragma once
// The user's edits to a video's automatic plan, kept apart from the plan so
// that they survive every new plan; their undo and redo history; and the
// plan patches the review editor sends.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vx_core/files.hpp"
#include "vx_core/json_value.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_core/schema/transcript.hpp"
#include "vx_jobs/edits_choices.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_jobs/op_steps.hpp"
#include "vx_plan/planner.hpp"

namespace vx_jobs::edits {

using vx_core::files::FileError;
using vx_core::schema::plan::CutLabel;
using vx_core::schema::plan::CutOrigin;
using vx_core::schema::plan::WordRange;
using vx_core::time::SampleTime;

// One cut as the user made or switched it.
struct UserCut {
  SampleTime a_in;
  SampleTime a_out;
  CutLabel label = CutLabel::Manual;
  CutOrigin origin = CutOrigin::User;
  std::optional<WordRange> word_range;
  // Start edge, end edge: placed where the user put it, through speech,
  // instead of on a quiet point.
  std::array<bool, 2> pin{};
  bool gap = false;  // the plan keeps a gap of the range's length instead of closing up
  bool forced = false;

  // The user cut that takes a plan cut's place when its edges are moved.
  static UserCut moved(const vx_core::schema::plan::Cut& cut, SampleTime new_in,
                       SampleTime new_out);
  // The planner's request for this cut: always of the user's making.
  vx_plan::planner::CutRequest request() const;

  friend bool operator==(const UserCut&, const UserCut&) = default;
};

// A gap the user set, named by a source position, in video frames.
struct GapSet {
  SampleTime at;
  std::uint32_t frames = 0;
  friend bool operator==(const GapSet&, const GapSet&) = default;
};

struct PlanEdits {
  std::vector<UserCut> disabled;  // planned cuts the user switched off
  std::vector<UserCut> added;     // cuts the user made or changed
  std::vector<GapSet> gaps;
  std::vector<std::int64_t> exact;  // edges the user placed by hand, ascending
  std::vector<std::int64_t> order;  // one position inside each part, in the user's order

  bool empty() const;
  // The planning cache's key for these edits: BLAKE3 of their compact JSON
  // as 64 lower-case hex digits; empty edits give the empty string.
  std::string hash() const;

  friend bool operator==(const PlanEdits&, const PlanEdits&) = default;
};

// One undo or redo step: the edits that taking it puts back, the correction
// its change logged, and a copy of the layers document it puts back.
struct Step {
  PlanEdits edits;
  std::optional<std::string> correction;
  std::optional<vx_core::json::Value> layers;
  friend bool operator==(const Step&, const Step&) = default;
};

inline constexpr std::size_t kUndoLimit = 200;
inline constexpr std::string_view kNothingToUndo = "Nothing to undo.";
inline constexpr std::string_view kNothingToRedo = "Nothing to redo.";

// The undo and redo lists, oldest first.
struct History {
  std::vector<Step> undo;
  std::vector<Step> redo;

  // A change: remembers the edits as they were before it and the correction
  // it logged; empties redo and keeps at most kUndoLimit steps.
  void record(PlanEdits before, std::optional<std::string> correction);
  // Takes the last step off one list and puts the current state on the other
  // (with the current layers document, asked for only when the step taken
  // carries one). The step taken says what to restore.
  using LayersNow = std::function<std::optional<vx_core::json::Value>()>;
  std::expected<Step, std::string> step_back(const PlanEdits& current, const LayersNow& layers);
  std::expected<Step, std::string> step_forward(const PlanEdits& current, const LayersNow& layers);
  // Folds the last n undo steps into the oldest of them, clearing its
  // correction and layers; nothing changes unless 2 <= n <= the steps held.
  void squash_last(std::size_t n);
  // Gives the last undo step the layers document (JSON null when it could
  // not be turned into a value).
  void attach_layers(std::optional<vx_core::json::Value> layers);

  bool can_undo() const { return !undo.empty(); }
  bool can_redo() const { return !redo.empty(); }

  friend bool operator==(const History&, const History&) = default;
};

// "edits.json" and "history.json" in the job's user-stage folder "review".
std::filesystem::path edits_path(const std::filesystem::path& review_dir);
std::filesystem::path history_path(const std::filesystem::path& review_dir);

// Never fail: a missing or unreadable file gives the empty record, a damaged
// one is set aside first.
PlanEdits load_edits(const std::filesystem::path& review_dir);
History load_history(const std::filesystem::path& review_dir);
// Whether the job's plan edits can step back and forward.
struct HistoryState {
  bool can_undo = false;
  bool can_redo = false;
};
HistoryState history_state(const std::filesystem::path& review_dir);
// Empty edits remove the file. Fails with "creating review dir" when the
// folder cannot be made, or with the atomic writer's step.
std::expected<void, FileError> save_edits(const std::filesystem::path& review_dir,
                                          const PlanEdits& edits);
std::expected<void, FileError> save_history(const std::filesystem::path& review_dir,
                                            const History& history);

// Folds the edits into a fresh plan: the cuts the user switched off appear
// again, disabled, where they were.
void list_disabled(vx_core::schema::plan::EditPlan& plan, const PlanEdits& edits);
// Rebuilds the plan's gaps from the gap cuts and the gaps the user set.
void add_gaps(vx_core::schema::plan::EditPlan& plan, const PlanEdits& edits);
// The keep a gap setting at `at` belongs to: the keep count for the largest
// position (after the last keep), else the first keep ending after it.
std::size_t gap_clip_index(const vx_core::schema::plan::EditPlan& plan, std::int64_t at);

// After an exact trim: the edge of a keep nearest to `to` (starts before
// ends, plan order, the earlier on a tie); `to` itself when there are none.
std::int64_t nearest_keep_edge(const vx_core::schema::plan::EditPlan& plan, std::int64_t to);
// The first word whose span lies strictly around `at`: its aligned span when
// both ends are set and ordered, else its start and end.
std::optional<std::size_t> word_around(const vx_core::schema::transcript::Transcript& transcript,
                                       std::int64_t at);

// ---------------------------------------------------------------------------
// Plan patches: one hand edit of the plan, tagged by "op". Source positions
// (a_in, a_out, new_in, new_out, k_in, k_out, to) and output positions (at)
// count samples at the plan's source rate.

struct SetEnabled {
  std::int64_t a_in = 0;
  std::int64_t a_out = 0;
  bool enabled = false;
  friend bool operator==(const SetEnabled&, const SetEnabled&) = default;
};
struct MoveCut {
  std::int64_t a_in = 0;
  std::int64_t a_out = 0;
  std::int64_t new_in = 0;
  std::int64_t new_out = 0;
  friend bool operator==(const MoveCut&, const MoveCut&) = default;
};
struct AddCut {
  std::int64_t a_in = 0;
  std::int64_t a_out = 0;
  bool gap = false;
  friend bool operator==(const AddCut&, const AddCut&) = default;
};
struct CutWords {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  bool gap = false;
  friend bool operator==(const CutWords&, const CutWords&) = default;
};
struct RestoreWords {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  friend bool operator==(const RestoreWords&, const RestoreWords&) = default;
};
struct NudgeEdge {
  std::int64_t a_in = 0;
  std::int64_t a_out = 0;
  Edge side = Edge::In;
  double delta_ms = 0;
  friend bool operator==(const NudgeEdge&, const NudgeEdge&) = default;
};
struct ShortenPause {
  std::int64_t a_in = 0;
  std::int64_t a_out = 0;
  friend bool operator==(const ShortenPause&, const ShortenPause&) = default;
};
struct Trim {
  std::int64_t k_in = 0;
  std::int64_t k_out = 0;
  Edge side = Edge::In;
  std::int64_t to = 0;
  bool gap = false;
  bool exact = false;
  friend bool operator==(const Trim&, const Trim&) = default;
};
struct PlaceClip {
  std::int64_t k_in = 0;
  std::int64_t k_out = 0;
  std::int64_t at = 0;
  std::optional<std::size_t> to_index;
  friend bool operator==(const PlaceClip&, const PlaceClip&) = default;
};
struct SetGap {
  std::uint32_t before = 0;
  std::uint32_t frames = 0;
  friend bool operator==(const SetGap&, const SetGap&) = default;
};
struct MoveClip {
  std::int64_t k_in = 0;
  std::int64_t k_out = 0;
  std::int64_t at = 0;
  bool magnet = true;
  friend bool operator==(const MoveClip&, const MoveClip&) = default;
};
struct ClipToLayer {
  std::int64_t k_in = 0;
  std::int64_t k_out = 0;
  std::int64_t at = 0;
  std::optional<std::uint64_t> layer;
  NewLayer new_layer = NewLayer::None;
  bool gap = false;
  std::optional<layers::Transform> transform;
  friend bool operator==(const ClipToLayer&, const ClipToLayer&) = default;
};
struct LayerToMain {
  std::uint64_t item = 0;
  std::int64_t at = 0;
  bool magnet = true;
  friend bool operator==(const LayerToMain&, const LayerToMain&) = default;
};
using steps::Redo;
using steps::Reset;
using steps::Undo;

using PlanPatch =
    std::variant<SetEnabled, MoveCut, AddCut, CutWords, RestoreWords, NudgeEdge, ShortenPause, Trim,
                 PlaceClip, SetGap, MoveClip, ClipToLayer, LayerToMain, Reset, Undo, Redo>;

}  // namespace vx_jobs::edits
