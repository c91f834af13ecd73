#include "vx_export/export_portrait.hpp"

#include "vx_pipeline/analysis.hpp"
#include "vx_looks/portrait_masks.hpp"

namespace vx_jobs::export_ {

MakePortrait portrait_for(const vx_media::sidecar::Sidecar& runner, const analyze::Analysis& job,
                          const vx_core::schema::plan::EditPlan& plan, const ExportRequest& request,
                          const vx_media::sidecar::CancelToken* cancel) {
  // The corner layout draws the speaker over its own background, so there
  // is nothing behind the speaker to blur.
  if (request.corner || !portrait::setting(job).on) return {};
  return [&runner, &job, &plan,
          cancel]() -> std::expected<std::optional<vx_render::video::Portrait>, std::string> {
    if (auto made = portrait::ensure(runner, job, plan, cancel, {}); !made)
      return std::unexpected(made.error());
    return portrait::for_render(job, plan);
  };
}

}  // namespace vx_jobs::export_
