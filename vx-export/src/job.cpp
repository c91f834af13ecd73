#include <algorithm>
#include <memory>

#include "vx_animate/preset.hpp"
#include "vx_layers/animate.hpp"
#include "vx_layers/animate_flash.hpp"
#include "vx_export/export_capcut_items.hpp"
#include "vx_export/export_captions.hpp"
#include "vx_export/export_cutout.hpp"
#include "vx_export/export_editor_layers.hpp"
#include "vx_export/export_frames.hpp"
#include "vx_export/export_kinds.hpp"
#include "vx_export/export_job.hpp"
#include "vx_export/export_main_cover.hpp"
#include "vx_export/export_merged_captions.hpp"
#include "vx_export/export_moving_captions.hpp"
#include "vx_export/export_portrait.hpp"
#include "vx_export/export_soundtrack.hpp"
#include "vx_export/export_timelines.hpp"
#include "vx_export/export_video.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_layers/layers_state.hpp"
#include "vx_pipeline/plan_stage.hpp"
#include "vx_looks/portrait_masks.hpp"
#include "vx_render/smart.hpp"

namespace vx_jobs::export_ {

std::vector<ExportOutcome> export_job(const vx_media::sidecar::Sidecar& runner,
                                      const analyze::Analysis& job,
                                      const vx_core::schema::plan::EditPlan& plan,
                                      const ExportRequest& request,
                                      const vx_core::profile::Profile& profile,
                                      const std::filesystem::path& cache_root,
                                      const vx_media::sidecar::CancelToken* cancel,
                                      const ExportProgress& progress, ExportSteps steps) {
  // Keyed by the source the plan was made for, so a changed source starts afresh.
  const auto& source_key = plan.media_blake3.empty() ? job.media.blake3 : plan.media_blake3;
  if (request.frames_slot) {
    draw_caption_frames(runner, job.dir.path(), plan, request,
                        work_folder(job.dir.path(), "caption_frames", source_key), cancel);
    return {};
  }
  // Nothing is prepared for a folder that can't take the export.
  if (auto dest = ensure_dest(request.folder, cache_root); !dest)
    return outcomes_with_message(request.kinds, dest.error());
  const auto work = work_folder(job.dir.path(), "export", source_key);
  // Captions are prepared once for every output: burned into the videos,
  // written as SRT beside them.
  // The hook goes behind the speaker in the social videos, cut out on their
  // frame; a corner layout moves the speaker, so its hook stays flat.
  HookCut hook_cut;
  if (!request.corner && std::ranges::any_of(request.kinds, [](ExportKind k) {
        return k == ExportKind::Social || k == ExportKind::SocialHevc;
      }))
    hook_cut = [&](std::int64_t hook_end, std::vector<std::string>& warnings) {
      const vx_render::video::OutFrame frame{request.crop_y_permille, request.width,
                                             request.height};
      return hook_cutout(runner, job, plan,
                         std::min<std::uint16_t>(request.social_crop_permille, 1000), frame,
                         hook_end, cancel, warnings);
    };
  auto captions = export_captions(job.dir.path(), plan, request, work, hook_cut);
  if (!steps.captions_srt) steps.captions_srt = std::move(captions.srt);
  steps.social_warnings.insert(steps.social_warnings.end(), captions.social_warnings.begin(),
                               captions.social_warnings.end());
  // Timelines and drafts are told when they leave the effect out.
  steps.portrait_blur = steps.portrait_blur || portrait::setting(job).on;
  if (!steps.video) {
    VideoInputs in;
    in.audio = AudioInput{&runner, job.media, plan, profile.audio, cancel, {}, {}};
    in.audio.soundtrack = soundtrack_for(job, request.soundtrack);
    // One reading of the layers document serves every step, so they all see
    // the same layers even when the person edits them during the export.
    const auto doc =
        std::make_shared<const layers::Layers>(layers::load(job.dir.user_stage("review")));
    // The layer videos play their sound wherever the picture shows them.
    in.audio.layer_sounds = layers::sounds_for_export(*doc, plan, {captions.burned.has_value()});
    in.request = request;
    in.work = work;
    in.clip_colours = request.clip_colours;
    in.smart.colour_adjusted = !request.clip_colours.empty();
    in.smart.merged_or_photos = !plan.stills.empty();
    // A merged clip's picture covers the video under it, so the captions of
    // its time are drawn inside that picture.
    auto shared = merged_clip_captions(captions.burned, *doc, plan, work);
    auto ends_export = std::make_shared<bool>(false);
    in.layers = job_layers(runner, job, doc, plan, request, work, cache_root,
                           captions.burned.has_value(), cancel, std::move(shared.merged),
                           ends_export);
    in.main_states = main_animation(job, plan, request);
    in.layers = with_main_cover(std::move(in.layers), runner, job, doc, plan, request, cancel,
                                in.main_states);
    in.layers = with_moving_captions(std::move(in.layers), runner, job, doc, plan, request,
                                     shared.main, cancel);
    in.captions = std::move(shared.main);
    in.behind_movement = main_movement(*doc, plan, std::nullopt);
    // The CapCut items and the editors' layers are drawn from the layers the
    // videos draw, made once for all of them.
    in.layers = made_once(std::move(in.layers));
    if (steps.render_layers) steps.render_layers->make = in.layers;
    if (steps.editor_layers)
      steps.editor_layers->draw = made_once(
          editor_drawing(runner, job, plan, request, in.layers, in.captions, doc, work, cancel));
    // Merged clips and transitions are drawn before any output is made: one
    // that can't be drawn ends the whole export.
    auto ended = [&](std::string_view message) {
      return cancel && cancel->is_cancelled() ? outcomes_stopped(request.kinds)
                                              : outcomes_with_message(request.kinds, message);
    };
    if (in.layers && (!doc->compounds.empty() || !doc->item_transitions.empty()))
      if (auto drawn = in.layers(); !drawn && *ends_export) return ended(drawn.error());
    const bool for_editors = std::ranges::any_of(
        request.kinds, [](ExportKind k) { return k == ExportKind::Capcut || takes_companions(k); });
    if (steps.editor_layers && steps.editor_layers->draw && !doc->compounds.empty() && for_editors)
      if (auto failure = steps.editor_layers->draw().failure) return ended(*failure);
    if (request.explainer)
      in.explainer = explainer_for(*request.explainer, captions, plan, request, work);
    in.portrait = portrait_for(runner, job, plan, request, cancel);
    in.may_flash =
        animate::may_flash(animate::load(job.dir.user_stage("review")), *doc, vx_animate::cat());
    in.progress = progress;
    in.frames = [&job]() -> std::expected<std::vector<std::int64_t>, std::string> {
      auto grid = plan::video_frames(job);
      if (!grid) return std::unexpected(grid.error().message());
      if (!*grid) return std::vector<std::int64_t>{};
      return std::move((*grid)->pts);
    };
    in.frame_index = [&job]() -> std::expected<void, std::string> {
      if (auto index = plan::frame_index(job); !index)
        return std::unexpected(index.error().message());
      return {};
    };
    // Copies the source's own GOPs where it can; a refusal carries its reason
    // and the ProRes stand-in takes over.
    in.smart_render = [&job](const vx_render::video::RenderRequest& r)
        -> std::expected<vx_render::video::Rendered, std::string> {
      auto index = plan::frame_index(job);
      if (!index) return std::unexpected(index.error().message());
      return vx_render::smart::render_smart(r, *index);
    };
    // Made once, when the first video kind comes up, and shared by the rest.
    auto videos = std::make_shared<VideoExports>(std::move(in));
    steps.video = [videos](ExportKind kind, const std::function<void(double)>& report) {
      return videos->make(kind, report);
    };
  }
  return run_export(request, job.media.path, cache_root, work, cancel, progress, steps);
}

}  // namespace vx_jobs::export_
