#include "export_motion.hpp"

#include <algorithm>

#include "vx_layers/motion_resolve.hpp"
#include "vx_pipeline/plan_stage.hpp"

namespace vx_app::export_motion {

namespace m = vx_jobs::motion;

std::shared_ptr<const m::Export> zooms(const vx_jobs::analyze::Analysis& job,
                                       const vx_core::schema::plan::EditPlan& plan,
                                       std::span<const std::string> without, bool on_when_unset) {
  if (std::find(without.begin(), without.end(), "motion") != without.end()) return nullptr;
  const auto edits = m::load_edits(job.dir.user_stage("review"));
  if (!edits.enabled.value_or(on_when_unset)) return nullptr;
  auto grid = vx_jobs::plan::video_frames(job);
  if (!grid || !*grid) return nullptr;
  const auto& g = **grid;
  m::Context ctx;
  const auto starts = plan.output_starts();
  for (std::size_t k = 0; k < plan.keeps.size(); ++k)
    ctx.keeps.push_back({plan.keeps[k].a_in.value, plan.keeps[k].a_out.value, starts[k]});
  auto export_ = std::make_shared<m::Export>();
  // Kept with the zooms: the caption layout finds their jumps on these frames.
  export_->frames = m::out_frames(plan, g.pts, g.time_base.num(), g.time_base.den());
  for (const auto& f : export_->frames) ctx.snaps.push_back(f.at);
  std::sort(ctx.snaps.begin(), ctx.snaps.end());
  ctx.end = plan.output_len();
  export_->zooms = m::resolve(ctx, edits, {});
  if (export_->zooms.empty()) return nullptr;
  return export_;
}

}  // namespace vx_app::export_motion
