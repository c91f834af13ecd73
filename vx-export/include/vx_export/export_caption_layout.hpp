#pragma once
// What a preset's caption layout is told about the rest of an export: the
// words a look or the reel shows itself (their captions stay quiet there)
// and the output positions where a zoom jumps (no caption line is shown
// across one).

#include <cstdint>
#include <span>
#include <tuple>
#include <vector>

#include "vx_core/schema/plan.hpp"
#include "vx_captions/caption_preset_layout.hpp"

namespace vx_jobs::looks {
struct Export;
}
namespace vx_jobs::motion {
struct Export;
}

namespace vx_jobs::export_ {

struct ExportRequest;

using HiddenRange = std::tuple<std::int64_t, std::int64_t, std::uint32_t>;

// The quiet words of a look and of every look stacked on it, in the plan's
// samples (a timeline kept at another rate is converted).
std::vector<HiddenRange> quiet_ranges(const looks::Export& look, std::uint32_t source_rate);

// The output positions at which the job's zooms jump inside a keep, sorted;
// none while the zooms' picture frames are not known.
std::vector<std::int64_t> zoom_split_points(const motion::Export& zooms,
                                            const vx_core::schema::plan::EditPlan& plan);

// The request's look, reel and zooms handed to the layout's options: the
// look's quiet words, then the reel's, after any hidden ranges already
// there, and the zoom jumps.
void add_layout_inputs(caption_presets::Opts& opts, const ExportRequest& request,
                       const vx_core::schema::plan::EditPlan& plan);

}  // namespace vx_jobs::export_
