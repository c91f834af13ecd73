#pragma once
// The zooms an export draws, from what the job keeps: the user's zoom edits
// ("motion.json" in the review folder) resolved on the edit's picture
// frames, when zooms are on and the user did not leave them out.

#include <memory>
#include <span>
#include <string>

#include "vx_core/schema/plan.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_export/motion_export.hpp"

namespace vx_app::export_motion {

// None when zooms are off or left out, the video has no picture, or no
// zoom is left after resolving. A job whose own switch was never set
// follows `on_when_unset` (the video's keyframes-at-start option), as the
// editor shows it.
std::shared_ptr<const vx_jobs::motion::Export> zooms(const vx_jobs::analyze::Analysis& job,
                                                     const vx_core::schema::plan::EditPlan& plan,
                                                     std::span<const std::string> without,
                                                     bool on_when_unset);

}  // namespace vx_app::export_motion
