#pragma once
// One export of one reviewed job, from its job folder and edit plan: the
// driver's order and closing pass with the job's rendered videos. Outputs
// that are not rendered videos get their steps from their own writers.

#include <filesystem>
#include <vector>

#include "vx_core/profile.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_export/export_driver.hpp"

namespace vx_jobs::export_ {

std::vector<ExportOutcome> export_job(const vx_media::sidecar::Sidecar& runner,
                                      const analyze::Analysis& job,
                                      const vx_core::schema::plan::EditPlan& plan,
                                      const ExportRequest& request,
                                      const vx_core::profile::Profile& profile,
                                      const std::filesystem::path& cache_root,
                                      const vx_media::sidecar::CancelToken* cancel,
                                      const ExportProgress& progress, ExportSteps steps = {});

}  // namespace vx_jobs::export_
