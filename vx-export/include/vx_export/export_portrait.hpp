#pragma once
// The portrait effect in an export's rendered videos.

#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "vx_core/schema/plan.hpp"
#include "vx_export/export_driver.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/portrait.hpp"

namespace vx_jobs::analyze {
struct Analysis;
}  // namespace vx_jobs::analyze

namespace vx_jobs::export_ {

using MakePortrait =
    std::function<std::expected<std::optional<vx_render::video::Portrait>, std::string>()>;

// Makes the person masks and hands them to the renders when the job's
// portrait setting is on; nothing to make when it is off.
MakePortrait portrait_for(const vx_media::sidecar::Sidecar& runner, const analyze::Analysis& job,
                          const vx_core::schema::plan::EditPlan& plan, const ExportRequest& request,
                          const vx_media::sidecar::CancelToken* cancel);

}  // namespace vx_jobs::export_
