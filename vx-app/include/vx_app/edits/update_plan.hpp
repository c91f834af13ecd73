#pragma once
// The review's hand edits of a video's plan: one plan patch applied to the
// job's plan edits, recorded as a step of the job's history, answered with
// the review session of the new plan.

#include <cstdint>
#include <expected>

#include "vx_app/error.hpp"
#include "vx_core/json_value.hpp"
#include "vx_core/profile.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_pipeline/update_plan.hpp"

namespace vx_app {

class AppCore;

// Applies the patch as one "plan" step of the job's history.
std::expected<vx_core::json::Value, AppError> update_plan(AppCore& core, std::int64_t id,
                                                          const vx_jobs::edits::PlanPatch& patch);
// Applies the patch alone: the review session after it, with "correction_id",
// "note" and "clipped_word" of the edit.
std::expected<vx_core::json::Value, AppError> apply_plan_patch(
    AppCore& core, std::int64_t id, const vx_jobs::edits::PlanPatch& patch);

// The job as a plan edit sees it, planned at `pacing_ms`.
vx_jobs::edits::EditJob edit_job(const vx_jobs::analyze::Analysis& job,
                                 const vx_core::profile::Profile& profile, std::uint32_t pacing_ms);

}  // namespace vx_app
