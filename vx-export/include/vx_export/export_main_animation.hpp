#pragma once
// The main clips' animations in the rendered videos: their states at every
// output frame, made once per export; the social kinds zoom and shift the
// main video by them, every kind draws their fades and masks as a cover.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_layers/animate.hpp"
#include "vx_export/animate_main.hpp"
#include "vx_export/export_driver.hpp"
#include "vx_render/zoom.hpp"

namespace vx_jobs::analyze {
struct Analysis;
}

namespace vx_jobs::export_ {

using MainStates = std::shared_ptr<const std::vector<animate::TimedState>>;

// The states of the frames a main clip's animation changes, on the request's
// output frame; none when no animation shows.
MainStates main_animation(const analyze::Analysis& job, const vx_core::schema::plan::EditPlan& plan,
                          const ExportRequest& request);

// The social render's zoom with the states' scale and shift folded in.
std::optional<vx_render::video::Motion> animated_social_zoom(
    const std::optional<vx_render::video::Motion>& zoom,
    const std::vector<animate::TimedState>& states, const vx_core::schema::media::MediaInfo& media,
    const ExportRequest& request);

// The main clips' animations baked into an editor timeline's per-clip
// motion (one entry per keep of `timeline_plan`, made from its zoom keys).
using TimelineBake =
    std::function<animate::NleBaked(const vx_core::schema::plan::EditPlan& timeline_plan,
                                    std::vector<std::optional<vx_nle::ClipMotion>> motion)>;
// The job's bake over its plan; none when the job has no animations. The
// job and the plan must outlive it.
TimelineBake timeline_bake(const analyze::Analysis& job,
                           const vx_core::schema::plan::EditPlan& plan);

// Only the social kinds can move the main video.
inline constexpr std::string_view kAnimatedFullFrame =
    "The main clips' fades and masks are in this file; their zoom, movement and blur are in the "
    "MP4 and HEVC exports.";

}  // namespace vx_jobs::export_
