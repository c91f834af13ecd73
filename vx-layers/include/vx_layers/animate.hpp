#pragma once
// The animations of the main clip's stretches ("animate.json" in the job's
// user-stage folder "review") with their undo and redo states, the
// animation edits the interface sends, and the steps of the animation
// module's renders: which states need a cover or a zoom, the zoom's time
// windows, flash warnings and keys baked for editor timelines.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vx_animate/animate.hpp"
#include "vx_animate/flash.hpp"
#include "vx_animate/state.hpp"
#include "vx_core/files.hpp"
#include "vx_core/json_value.hpp"
#include "vx_layers/color.hpp"

namespace vx_jobs::animate {

// The animation of one stretch of the main clip, [a_in, a_out) in the units
// of the edit plan's keeps. A stretch of the clip takes the entry that
// overlaps it most.
struct Entry {
  std::int64_t a_in = 0;
  std::int64_t a_out = 0;
  vx_animate::Animation animation;
  // The entrance and exit also play where a transition joins the clip;
  // otherwise the transition takes their place at that edge.
  bool over_transitions = false;
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct MainEdits {
  std::vector<Entry> clips;              // the animations in force
  std::vector<std::vector<Entry>> undo;  // earlier states of clips, oldest first
  std::vector<std::vector<Entry>> redo;  // undone states, the latest undone last
  friend bool operator==(const MainEdits&, const MainEdits&) = default;
};

std::filesystem::path animate_path(const std::filesystem::path& review_dir);
// The job's animations; a missing or unreadable file is the empty record, a
// damaged one is set aside first so that the next save cannot lose it.
MainEdits load(const std::filesystem::path& review_dir);
// Writes the file pretty, atomically, making "review" when missing.
std::expected<void, vx_core::files::FileError> save(const std::filesystem::path& review_dir,
                                                    const MainEdits& edits);
// The last undo state comes back and the replaced one goes onto redo, and
// the other way round; "nothing to undo" and "nothing to redo" when the list
// is empty.
std::expected<void, std::string> undo(MainEdits& edits);
std::expected<void, std::string> redo(MainEdits& edits);

// The animation edits of the main clip's stretches, tagged "op".
struct Set {
  std::vector<color::ClipRange> clips;
  vx_animate::Kind slot = vx_animate::Kind::In;
  std::optional<vx_animate::Slot> value;  // none empties the slot
  friend bool operator==(const Set&, const Set&) = default;
};
struct Replace {
  std::vector<color::ClipRange> clips;
  std::optional<vx_animate::Animation> animation;  // none empties every slot
  friend bool operator==(const Replace&, const Replace&) = default;
};
struct Override {
  std::vector<color::ClipRange> clips;
  bool on = false;  // the entries' over_transitions
  friend bool operator==(const Override&, const Override&) = default;
};
struct Undo {
  friend bool operator==(const Undo&, const Undo&) = default;
};
struct Redo {
  friend bool operator==(const Redo&, const Redo&) = default;
};
using Op = std::variant<Set, Replace, Override, Undo, Redo>;

// A state at a time in seconds.
using TimedState = std::pair<double, vx_animate::AnimState>;

// The arguments of an ffmpeg pipe: the fixed ones in order, then the
// optional last one.
std::vector<std::string> pipe_args(const std::vector<std::string>& fixed,
                                   const std::optional<std::string>& last);

// States that leave part of the frame showing through.
std::vector<TimedState> uncovered_states(const std::vector<TimedState>& states);
// States that move or scale the picture.
std::vector<TimedState> moving_states(const std::vector<TimedState>& states);
// One ffmpeg time-window expression per (start, end) span in seconds.
std::vector<std::string> zoom_windows(const std::vector<std::pair<double, double>>& spans);
// One warning per flash finding.
std::vector<std::string> flash_messages(const std::vector<vx_animate::flash::Warning>& findings);

// A zoom key of the main clip.
struct ZoomKey {
  std::int64_t frame = 0;
  double zoom = 1;
  double ox = 0;
  double oy = 0;
};
// One frame's placement as an editor timeline carries it.
struct BakedKey {
  std::int64_t frame = 0;
  double scale = 1;
  double x = 0;
  double y = 0;
  double rotation = 0;
  double opacity = 1;
  friend bool operator==(const BakedKey&, const BakedKey&) = default;
};
// One key per frame number in [first, last).
std::vector<BakedKey> baked_keys(std::int64_t first, std::int64_t last, double start, double fps,
                                 const std::vector<TimedState>& states,
                                 const std::vector<ZoomKey>& zooms, double width, double height);

// The entries timed within [start, end); both ends sit a microsecond early so
// that an entry on the end's own frame time falls to the next span.
template <class T>
std::vector<std::pair<double, T>> items_in_span(const std::vector<std::pair<double, T>>& entries,
                                                double start, double end) {
  std::vector<std::pair<double, T>> out;
  for (const auto& e : entries)
    if (start - 1e-6 <= e.first && e.first < end - 1e-6) out.push_back(e);
  return out;
}

// An item's state at a time in samples.
using StateAt = std::function<vx_animate::AnimState(std::int64_t)>;
// The item's state at each frame number in [first, last) of a render at
// fps_num / fps_den frames a second; a frame time past the 64-bit range is
// asked as the largest time.
std::vector<vx_animate::AnimState> frame_states(std::int64_t first, std::int64_t last,
                                                std::uint32_t fps_num, std::uint32_t fps_den,
                                                std::uint32_t sample_rate, const StateAt& state_at);

// For each (kind, name) whose slot is set: the name and the slot as a JSON
// object (null when it cannot be written). Editor timelines cannot carry
// these parts, so the bake reports them.
std::vector<std::pair<std::string, vx_core::json::Value>> unsupported_parts(
    const std::vector<std::pair<vx_animate::Kind, std::string>>& parts,
    const vx_animate::Animation& animation);

// Cuts the list to n entries, or fills it up to n with copies of the entry.
template <class T>
void fill_slots(std::vector<std::optional<T>>& slots, std::size_t n, const T& entry) {
  slots.resize(n, std::optional<T>(entry));
}

// Equal copies that share nothing with the originals.
vx_animate::Animation clone_animation(const vx_animate::Animation& animation);
std::vector<Entry> clone_entries(const std::vector<Entry>& entries);
// Named values, as unsupported_parts gives them.
std::vector<std::pair<std::string, vx_core::json::Value>> clone_params(
    const std::vector<std::pair<std::string, vx_core::json::Value>>& params);

}  // namespace vx_jobs::animate
