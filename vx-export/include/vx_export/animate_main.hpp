#pragma once
// The main clip's animations on their way out of the editor: evaluated for
// every output frame, folded into the zoom the render applies to the main
// video, and baked into the motion keys editor timelines carry.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vx_animate/preset.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_layers/animate.hpp"
#include "vx_nle/nle.hpp"
#include "vx_render/zoom.hpp"

namespace vx_jobs::analyze {
struct Analysis;
}

namespace vx_jobs::animate {

// The entry whose range overlaps [lo, hi) the most; the later one on equal
// overlap; none without a positive overlap.
const Entry* of_range(std::span<const Entry> entries, std::int64_t lo, std::int64_t hi);

// The states of the output frames (position at the plan's sample rate, keep
// index) that are not at rest, timed in seconds of output. The main clip
// fills a `width` by `height` canvas. A join in `transition_joins` (join i
// follows keep i) takes the place of the entrance and exit at that edge,
// unless the entry plays them over transitions.
std::vector<TimedState> main_states(std::span<const Entry> entries,
                                    const vx_core::schema::plan::EditPlan& plan,
                                    std::span<const std::pair<std::int64_t, std::size_t>> frames,
                                    std::uint32_t width, std::uint32_t height,
                                    std::span<const std::uint64_t> transition_joins,
                                    const vx_animate::Catalog& catalog = vx_animate::cat());

// The render's zoom of the main video with the states' scale and shift
// folded in. `window` is the part of the source picture the output shows,
// in fractions; the states' offsets are in pixels of the output. None when
// nothing zooms in.
std::optional<vx_render::video::Motion> merge_zoom(
    const std::optional<vx_render::video::Motion>& zoom, const std::vector<TimedState>& states,
    const vx_render::video::Region& window, std::uint32_t out_width, std::uint32_t out_height);

// "between(…)" windows summed two halves at a time, so that a long list
// nests shallowly: "0" for none.
std::string balanced_sum(std::span<const std::string> texts);

// Keeps the first and last key and every key off the straight line between
// its kept neighbours; a list that never changes becomes its first key.
std::vector<BakedKey> simplified(const std::vector<BakedKey>& keys);

struct NleBaked {
  std::vector<std::optional<vx_nle::ClipMotion>> motion;  // one per keep of the timeline plan
  std::vector<std::string> warnings;
};

// The timeline plan's per-clip motion (made from its zoom keys) with the
// main clips' animations baked in, and the names and settings of the slots
// each clip carries. Without video information, animations or readable
// frame times the motion comes back as given.
NleBaked nle_bake(const analyze::Analysis& job, const vx_core::schema::plan::EditPlan& job_plan,
                  const vx_core::schema::plan::EditPlan& timeline_plan,
                  std::vector<std::optional<vx_nle::ClipMotion>> motion,
                  std::span<const std::uint64_t> transition_joins,
                  const vx_animate::Catalog& catalog = vx_animate::cat());

}  // namespace vx_jobs::animate
