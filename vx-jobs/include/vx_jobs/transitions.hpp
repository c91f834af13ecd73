#pragma once
// The transitions the user places on the joins of a job's edit: the
// "transitions.json" file of the job's "review" folder, the edits the
// interface sends, and matching the saved items to the joins of the plan.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vx_core/files.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_render/transitions.hpp"

namespace vx_jobs::transitions {

using vx_render::transitions::Kind;

// One transition on one join, the join named by the two keep edges that meet
// there (in the plan's source samples) so that it survives a new plan.
struct Item {
  std::int64_t a_out = 0;  // end of the keep before the join
  std::int64_t b_in = 0;   // start of the keep after it
  Kind kind = Kind::Whip;
  std::uint32_t frames_a = 0;
  std::uint32_t frames_b = 0;
  bool sound = false;
  std::optional<std::string> sound_id;
  std::optional<std::string> color;  // "#RRGGBB"; any other text counts as no colour
  friend bool operator==(const Item&, const Item&) = default;
};

struct Saved {
  std::vector<Item> items;
  friend bool operator==(const Saved&, const Saved&) = default;
};

// "transitions.json" of a job's "review" folder.
std::filesystem::path file_path(const std::filesystem::path& review_dir);

// The saved items in file order. A missing file gives none; a damaged one is
// set aside first, so that the next save cannot destroy what it holds.
std::vector<Item> load(const std::filesystem::path& review_dir);

// Creates the folder when missing and writes the items atomically.
std::expected<void, vx_core::files::FileError> save(const std::filesystem::path& review_dir,
                                                    const std::vector<Item>& items);

// A text that a "set" keeps (its key absent), clears (null) or replaces.
struct TextChange {
  bool given = false;
  std::optional<std::string> text;  // when given: none clears
  friend bool operator==(const TextChange&, const TextChange&) = default;
};

struct Set {
  std::size_t join = 0;
  Kind kind = Kind::Whip;
  std::optional<std::uint32_t> frames_a;  // none: the kind's default length
  std::optional<std::uint32_t> frames_b;
  std::optional<bool> sound;  // none: the join's earlier setting, else false
  TextChange sound_id;
  TextChange color;
  friend bool operator==(const Set&, const Set&) = default;
};
struct Remove {
  std::size_t join = 0;
  friend bool operator==(const Remove&, const Remove&) = default;
};
struct Clear {
  friend bool operator==(const Clear&, const Clear&) = default;
};
using EditOp = std::variant<Set, Remove, Clear>;

// One join of the plan: between keep `join` and the keep after it in output
// order.
struct JoinEntry {
  std::size_t join = 0;
  std::int64_t next_start = 0;  // output start of the keep after the join
  std::int64_t left_edge = 0;   // a_out of the keep before
  std::int64_t right_edge = 0;  // a_in of the keep after
  std::uint32_t left_frames = 0;
  std::uint32_t right_frames = 0;
  bool black_hold = false;  // gap frames stand before the keep after the join
  // The keep after starts where the one before ends or later, and no keep
  // lies wholly between them.
  bool straight = false;
  friend bool operator==(const JoinEntry&, const JoinEntry&) = default;
};

// The entries of the joins first .. last - 1 that the plan has; the frame
// counts come from the video's sorted frame times.
std::vector<JoinEntry> collect_join_entries(const vx_core::schema::plan::EditPlan& plan,
                                            std::span<const std::int64_t> output_starts,
                                            std::span<const std::int64_t> frame_times,
                                            std::pair<std::size_t, std::size_t> joins);

// The entry whose edges lie within 0.15 s of the item's on both sides,
// nearest in sum, the earliest on a tie; none when no join is that close.
std::optional<std::size_t> match_join(const Item& item, std::span<const JoinEntry> entries,
                                      std::uint32_t rate);

struct Placed {
  Item item;
  std::optional<std::size_t> join;  // none: no join matches, or it holds black
  friend bool operator==(const Placed&, const Placed&) = default;
};

std::vector<Placed> placed_items(std::span<const Item> items, std::span<const JoinEntry> entries,
                                 std::uint32_t rate);

// Removes the items that match the join `join`; the others keep their order.
void drop_join_items(std::vector<Item>& items, std::span<const JoinEntry> entries,
                     std::uint32_t rate, std::size_t join);

// Red, green and blue of a "#RRGGBB" text; none for any other text.
std::optional<std::array<std::uint8_t, 3>> rgb(std::string_view text);

// A transition's colour: its "#RRGGBB" text when that reads, else its
// kind's own.
std::array<std::uint8_t, 3> color_of(const std::optional<std::string>& text,
                                     vx_render::transitions::Kind kind);

// The placed transitions as the render draws them, in order: those on no
// join are dropped, and one without a readable colour takes its kind's own.
std::vector<vx_render::transitions::Transition> placed_to_render(std::vector<Placed> placed);

// The items placed on this plan's joins as the render draws them: sorted by
// join, the first of each join only. `frame_times` are the source video's
// sorted frame times.
std::vector<vx_render::transitions::Transition> for_render(
    const vx_core::schema::plan::EditPlan& plan, std::span<const std::int64_t> frame_times,
    std::span<const Item> items);

// The transitions' share of a render's cache key; empty for none.
std::string key_part(std::span<const vx_render::transitions::Transition> transitions);

}  // namespace vx_jobs::transitions
