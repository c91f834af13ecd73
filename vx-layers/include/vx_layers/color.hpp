#pragma once
// Colour grades by clip: the job's colour file ("color.json" in the user-stage
// folder "review") with one grade per graded stretch of the source and its
// own undo and redo states, the colour operations the interface sends, and
// which grade each kept clip shows.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "vx_color/params.hpp"
#include "vx_core/files.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_jobs/op_steps.hpp"
#include "vx_render/color_chain.hpp"

namespace vx_jobs::color {

// A clip of the main track, named by the source bounds of its keep. Both ends
// in the units of the edit plan's keeps; the reader does not order them,
// users take the smaller as the start.
struct ClipRange {
  std::int64_t k_in = 0;   // "kIn": the keep's a_in
  std::int64_t k_out = 0;  // "kOut": the keep's a_out
  friend bool operator==(const ClipRange&, const ClipRange&) = default;
};

// The grade of one stretch of the source, in the units of a keep's a_in and
// a_out. Nothing orders entries or keeps them apart.
struct Entry {
  std::int64_t a_in = 0;
  std::int64_t a_out = 0;
  vx_color::Params color;
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct ColorEdits {
  std::vector<Entry> clips;              // the grades in force
  std::vector<std::vector<Entry>> undo;  // earlier states of clips, oldest first
  std::vector<std::vector<Entry>> redo;  // undone states, the latest undone last
  friend bool operator==(const ColorEdits&, const ColorEdits&) = default;
};

// The colour operations of the colour panel, tagged "op".
struct Set {
  std::vector<ClipRange> clips;
  std::optional<vx_color::Params> color;  // none takes the clips' grades away
  friend bool operator==(const Set&, const Set&) = default;
};
using steps::Redo;
using steps::Undo;
using Op = std::variant<Set, Undo, Redo>;

std::filesystem::path color_path(const std::filesystem::path& review_dir);
// The job's colour file; a missing or unreadable one is the empty record, a
// damaged one is set aside first so that the next save cannot lose it.
ColorEdits load(const std::filesystem::path& review_dir);
// Writes the file pretty, atomically, making "review" when missing.
std::expected<void, vx_core::files::FileError> save(const std::filesystem::path& review_dir,
                                                    const ColorEdits& edits);

// The grade a kept clip shows: the keep's source range and the entry of the
// colour file chosen for it, none when no entry overlaps it.
struct ClipColor {
  std::int64_t a_in = 0;
  std::int64_t a_out = 0;
  const Entry* entry = nullptr;  // into the colour file's clips
};

// One result per keep, in keep order. The entry overlapping a keep most
// wins, the last of equal ones; touching at an end is no overlap.
std::vector<ClipColor> clip_colors(std::span<const vx_core::schema::plan::Keep> keeps,
                                   const ColorEdits& edits);
// Goes on from `best` through `remaining`: an entry that overlaps start..end
// at least as much as the best so far takes its place.
const Entry* best_overlap(std::span<const Entry> remaining, std::int64_t start, std::int64_t end,
                          const Entry* best);
// The grade of the stretch start..end: the entry overlapping it most, the
// last of equal ones, as a kept clip chooses; none when nothing overlaps.
const Entry* of_range(const ColorEdits& edits, std::int64_t start, std::int64_t end);

// The LUT spans an export renders: one per kept clip whose grade changes
// the picture, in keep order, each grade's 65-point table made once under
// `lut_root` and the clip's span in output seconds. The first table that
// cannot be made ends it.
std::expected<std::vector<vx_render::video::ClipColor>, vx_core::files::FileError> for_export(
    const ColorEdits& edits, const vx_core::schema::plan::EditPlan& plan,
    const std::filesystem::path& lut_root);

}  // namespace vx_jobs::color
