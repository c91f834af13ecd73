#pragma once
// Where the background blocks of the speaker-in-corner layout fall on the
// finished edit, which words each covers, how a background becomes the
// block's one pick, and which pick each B-roll block shows after the user's
// choices.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_layers/broll_library.hpp"
#include "vx_captions/captions.hpp"
#include "vx_looks/corner/backgrounds.hpp"
#include "vx_looks/corner/broll.hpp"
#include "vx_layers/output_word.hpp"

namespace vx_jobs::corner::backgrounds {

using vx_jobs::OutputWord;

using captions::ClauseEnds;

// A copy of the background when its file is an existing regular file.
std::optional<Background> copy_if_present(const Background& saved);
// The saved backgrounds whose files are still there, in saved order.
std::vector<Background> existing_saved(const Saved& saved);

// A library item as a background numbered `number`: added from its stored
// file, showing the file that plays (its working copy when it has one), its
// content id standing as the fingerprint. None when a stored name would
// leave the library folder.
std::optional<Background> library_background(const broll_library::Item& item,
                                             const std::filesystem::path& library,
                                             std::uint64_t number);
// The items of one library folder numbered from `first` in folder order,
// those whose file is gone left out; a left-out item keeps its number, so
// the numbers still say where in the folder a background came from.
std::vector<Background> library_backgrounds(std::span<const broll_library::Item* const> items,
                                            const std::filesystem::path& library,
                                            std::uint64_t first);

// The start of each word that follows a clause end of strength 2 or more.
std::vector<std::int64_t> clause_breaks(std::span<const OutputWord> words, const ClauseEnds& ends);
// (distance, position) of the candidate closest to `target` among those from
// position `from` on that lie after `previous` and leave at least
// `remaining` candidates after themselves; the earliest at equal distance.
std::optional<std::pair<std::int64_t, std::size_t>> closest_break(
    std::span<const std::int64_t> candidates, std::size_t from, std::int64_t target,
    std::int64_t previous, std::size_t remaining);
// Exactly `count` blocks (start, end) covering 0 .. output_len, their
// boundaries at clause breaks near even shares where there are enough; none
// when there is nothing to cover.
std::vector<std::pair<std::int64_t, std::int64_t>> slots(std::span<const OutputWord> words,
                                                         const ClauseEnds& ends, std::size_t count,
                                                         std::int64_t output_len);

// The words with start ≤ at < end, in order.
std::vector<OutputWord> words_in(std::span<const OutputWord> words, std::int64_t start,
                                 std::int64_t end);
// The background's own name, else its file name.
std::string name_of(const Background& background);
// Background j in block j, for as many as there are of both.
std::vector<broll::SlotPlan> slot_plans(
    std::span<const Background> backgrounds,
    std::span<const std::pair<std::int64_t, std::int64_t>> slots,
    std::span<const OutputWord> words);
broll::Plan plan(std::string_view key, std::vector<broll::SlotPlan> slot_plans);

}  // namespace vx_jobs::corner::backgrounds

namespace vx_jobs::corner::broll {

struct ShownEntry {
  std::optional<Pick> pick;
  bool chosen = false;  // the user touched the block
  friend bool operator==(const ShownEntry&, const ShownEntry&) = default;
};
// One entry per block, with a moved block's head offset applied to its pick.
std::vector<ShownEntry> shown_picks(std::span<const SlotPlan> slot_plans, const Snapshot& now);

}  // namespace vx_jobs::corner::broll
