#pragma once
// The steps of the layers edit and of its render lookups that work on whole
// lists of the document: clearing per-clip settings over a source range,
// the tidy after an edit (transitions and merged clips whose contents are
// gone), the lookups of a merge, the track lists of solo, the keys of a
// split or of keys put on a clip, which per-clip entry a kept clip takes,
// and the channel layout of a layer video's sound in the mix.
//
// Two ranges overlap when each starts before the other ends; ranges that
// only touch do not. Every list step keeps the order of what it leaves.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vx_core/schema/plan.hpp"
#include "vx_jobs/layers.hpp"

namespace vx_jobs::layers {

using Keep = vx_core::schema::plan::Keep;
using SourceRange = std::array<std::int64_t, 2>;

// Each removes every entry whose [a_in, a_out) overlaps [start, end) and
// says how many went; an empty range still removes the entries around it.
std::size_t clear_clip_volumes(Layers& doc, std::int64_t start, std::int64_t end);
std::size_t clear_clip_places(Layers& doc, std::int64_t start, std::int64_t end);
std::size_t clear_clip_styles(Layers& doc, std::int64_t start, std::int64_t end);

// ---------------------------------------------------------------------------
// The tidy after an edit

// Every item's id, rows in order and items in order within a row.
std::vector<std::uint64_t> all_item_ids(std::span<const Layer> layers);
// Drops the transitions whose either side is not in `ids`.
void prune_transitions(std::vector<ItemTransition>& transitions,
                       const std::set<std::uint64_t>& ids);
// The keep indices in [first, end) whose range overlaps one of the merged
// clip's source ranges, ascending, each once.
std::vector<std::size_t> keeps_under_clips(const Compound& merged, std::span<const Keep> keeps,
                                           std::size_t first, std::size_t end);
// The merged clips with no item left that cover nothing the plan keeps.
std::vector<std::uint64_t> dissolved_compounds(std::span<const Compound> compounds,
                                               std::span<const Keep> keeps);
void drop_compounds(std::vector<Compound>& compounds, std::span<const std::uint64_t> ids);

// ---------------------------------------------------------------------------
// Merge

// The index of the keep of each chosen range, matching both ends, in the
// order given; "That clip isn't on the main track any more." for the first
// range that is no keep's.
std::expected<std::vector<std::size_t>, std::string> main_clip_indices(
    std::span<const SourceRange> chosen, std::span<const Keep> keeps);
std::vector<SourceRange> keep_ranges(std::span<const std::size_t> indices,
                                     std::span<const Keep> keeps);

// ---------------------------------------------------------------------------
// Tracks

// The tracks of one side ("picture" exactly, any other text the sound),
// then "layer:{id}" of each user row.
std::vector<std::string> solo_tracks(std::span<const Layer> layers, std::string_view kind);
struct NamedFlags {
  std::string name;
  bool hidden = false;
  bool muted = false;
  friend bool operator==(const NamedFlags&, const NamedFlags&) = default;
};
std::vector<NamedFlags> tracks_with_flags(std::span<const std::string> names, const Layers& doc);

// ---------------------------------------------------------------------------
// Keys

// The keys with each value brought into the clip property's range; the
// check's message for the first value refused.
std::expected<std::vector<vx_animate::keyframes::Key>, std::string> clamped_keys(
    std::span<const vx_animate::keyframes::Key> keys, std::string_view prop);
// The track's keys less those at a position one of `put` takes, so the put
// keys replace them.
std::vector<vx_animate::keyframes::Key> keys_not_at(
    std::vector<vx_animate::keyframes::Key> keys, std::span<const vx_animate::keyframes::Key> put);
// The keys strictly before `time`: the first part of a split track.
std::vector<vx_animate::keyframes::Key> keys_before(
    std::span<const vx_animate::keyframes::Key> keys, std::int64_t time);

// ---------------------------------------------------------------------------
// Per-clip lookups

// (overlap, entry) for each entry overlapping [start, end), in list order.
template <class Entry>
using Overlaps = std::vector<std::pair<std::int64_t, const Entry*>>;
Overlaps<ClipVolume> volume_overlaps(std::span<const ClipVolume> list, std::int64_t start,
                                     std::int64_t end);
Overlaps<ClipKeyframes> keyframes_overlaps(std::span<const ClipKeyframes> list, std::int64_t start,
                                           std::int64_t end);
Overlaps<ClipPlace> place_overlaps(std::span<const ClipPlace> list, std::int64_t start,
                                   std::int64_t end);
Overlaps<ClipStyle> style_overlaps(std::span<const ClipStyle> list, std::int64_t start,
                                   std::int64_t end);

// The entry a range takes: the one overlapping it most (the later of equal
// ones), and only when it covers at least what all the entries leave
// uncovered; none otherwise.
const ClipVolume* clip_volume_of(const Layers& doc, std::int64_t start, std::int64_t end);
const ClipKeyframes* clip_keyframes_of(const Layers& doc, std::int64_t start, std::int64_t end);
const ClipPlace* clip_place_of(const Layers& doc, std::int64_t start, std::int64_t end);
const ClipStyle* clip_style_of(const Layers& doc, std::int64_t start, std::int64_t end);

// The linear gain of a level: 0 when muted, else the level held to
// -60..12 dB.
float level_gain(double volume_db, bool muted);
// One linear gain per keep: 0 when muted, else its level held to -60..12 dB
// (0 dB when no clip volume applies).
std::vector<float> keep_gains(const Layers& doc, std::span<const Keep> keeps);
// The main video's own gain: 0 when muted, else its level held the same way.
float main_gain(const Layers& doc);
// Per keep, the "volume" keys of its clip (times from the keep's start,
// ordered, one per time) with the main gain; none without such keys.
std::vector<std::optional<std::pair<vx_animate::keyframes::Track, float>>> keep_volume_keys(
    const Layers& doc, std::span<const Keep> keeps, float main);
// One look per keep: its clip style's look, else `default_look`.
std::vector<std::string> keep_look_names(const Layers& doc, std::span<const Keep> keeps,
                                         std::string_view default_look);

// Interleaved samples from `from` channels to `to` (both at least 1): mono
// goes to every channel, anything to mono is the mean of the frame, else
// channel j is kept and missing ones are silent. A last frame cut short is
// taken as it is.
std::vector<float> remap_channels(std::span<const float> samples, std::size_t from, std::size_t to);

}  // namespace vx_jobs::layers
