#pragma once
// The zooms a video shows: the automatic zooms merged with the user's own
// (hand keyframes on added zooms and on changed automatic ones), the
// automatic ones giving way wherever the user's overlap them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vx_jobs/motion.hpp"
#include "vx_layers/motion_pieces.hpp"

namespace vx_jobs::motion {

// The first cut at or after `t` (a keep's end or the next keep's start),
// snapped to a picture frame; none past the last cut.
std::optional<std::int64_t> next_cut(const Context& ctx, std::int64_t t);

// A zoom from hand keys on the source: none when fewer than two keys land
// on distinct picture frames. One that ends zoomed in holds until the first
// cut after its remembered end.
std::optional<Zoom> from_hand(const Context& ctx, const std::string& key, Kind kind,
                              std::uint32_t word, std::span<const HandKey> keys,
                              std::optional<std::int64_t> end_src);

// The zooms shown, by start then key: `autos` (the automatic zooms) without
// those the user deleted, keyed by hand or overlapped by a zoom of the
// user's, with the amounts the user set, and the user's own zooms where
// they do not overlap an earlier one.
std::vector<Zoom> resolve(const Context& ctx, const Edits& edits, std::vector<Zoom> autos);

}  // namespace vx_jobs::motion
