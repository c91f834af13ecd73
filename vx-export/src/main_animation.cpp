#include "vx_export/export_main_animation.hpp"

#include "vx_pipeline/analysis.hpp"
#include "vx_export/animate_main.hpp"
#include "vx_export/export_editor_entries.hpp"
#include "vx_export/export_main_cover.hpp"
#include "vx_export/motion_export.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_jobs/transitions.hpp"

namespace vx_jobs::export_ {

MainStates main_animation(const analyze::Analysis& job, const vx_core::schema::plan::EditPlan& plan,
                          const ExportRequest& request) {
  const auto review = job.dir.user_stage("review");
  const auto entries = animate::load(review).clips;
  if (entries.empty()) return nullptr;
  // The states fall on the picture's own frames where they can be read, so
  // that they meet the zoom keys made from the same frames.
  std::vector<std::int64_t> pts;
  if (auto grid = plan::video_frames(job); grid && *grid) pts = std::move((*grid)->pts);
  std::vector<std::pair<std::int64_t, std::size_t>> frames;
  if (!pts.empty() && job.media.video) {
    const auto tb = job.media.video->time_base.get();
    for (const auto& f : motion::out_frames(plan, pts, tb.num(), tb.den()))
      frames.emplace_back(f.at, f.keep);
  } else {
    frames = keep_frames(plan);
  }
  const auto joins = first_values(transitions::for_render(plan, pts, transitions::load(review)));
  auto states = animate::main_states(entries, plan, frames, request.width, request.height, joins);
  if (states.empty()) return nullptr;
  return std::make_shared<const std::vector<animate::TimedState>>(std::move(states));
}

TimelineBake timeline_bake(const analyze::Analysis& job,
                           const vx_core::schema::plan::EditPlan& plan) {
  if (animate::load(job.dir.user_stage("review")).clips.empty()) return nullptr;
  return [&job, &plan](const vx_core::schema::plan::EditPlan& timeline_plan,
                       std::vector<std::optional<vx_nle::ClipMotion>> motion) {
    std::vector<std::int64_t> pts;
    if (auto grid = plan::video_frames(job); grid && *grid) pts = std::move((*grid)->pts);
    const auto joins = first_values(
        transitions::for_render(plan, pts, transitions::load(job.dir.user_stage("review"))));
    return animate::nle_bake(job, plan, timeline_plan, std::move(motion), joins);
  };
}

std::optional<vx_render::video::Motion> animated_social_zoom(
    const std::optional<vx_render::video::Motion>& zoom,
    const std::vector<animate::TimedState>& states, const vx_core::schema::media::MediaInfo& media,
    const ExportRequest& request) {
  const auto& video = media.video;
  if (!video || video->width == 0 || video->height == 0) return zoom;
  const bool turned = video->rotation_deg % 180 != 0;
  const auto window = motion::social_frame_in(
      turned ? video->height : video->width, turned ? video->width : video->height,
      request.social_crop_permille,
      motion::SocialTarget{request.crop_y_permille, request.width, request.height});
  return animate::merge_zoom(zoom, states, window, request.width, request.height);
}

}  // namespace vx_jobs::export_
