#pragma once
// The zooms an export draws, from what the job keeps: the user's zoom edits
// ("motion.json" in the review folder) resolved on the edit's picture
// frames, when the user turned zooms on and did not leave them out.

#include <memory>
#include <span>
#include <string>

#include "vx_core/schema/plan.hpp"
#include "vx_jobs/analysis.hpp"
#include "vx_jobs/motion_export.hpp"

namespace vx_app::export_motion {

// None when zooms are off or left out, the video has no picture, or no
// zoom is left after resolving.
std::shared_ptr<const vx_jobs::motion::Export> zooms(const vx_jobs::analyze::Analysis& job,
                                                     const vx_core::schema::plan::EditPlan& plan,
                                                     std::span<const std::string> without);

}  // namespace vx_app::export_motion
