// The timeline and CapCut steps of one export, gathered from the job folder:
// the combination a video was made of, the layers document's volumes,
// colours, keyframes, sounds and items.

#include <algorithm>
#include <memory>
#include <system_error>

#include "vx_pipeline/combine.hpp"
#include "vx_export/export_capcut.hpp"
#include "vx_export/export_draft_captions.hpp"
#include "vx_export/export_capcut_items.hpp"
#include "vx_export/export_editor_layers.hpp"
#include "vx_export/export_editors.hpp"
#include "vx_export/export_inputs.hpp"
#include "vx_export/export_soundtrack.hpp"
#include "vx_export/export_timelines.hpp"
#include "vx_export/export_zoom.hpp"
#include "vx_layers/layers_keeps.hpp"
#include "vx_layers/layers_state.hpp"
#include "vx_pipeline/plan_stage.hpp"

namespace vx_jobs::export_ {

namespace {

namespace fs = std::filesystem;
using vx_core::schema::plan::EditPlan;

bool any_keys(const layers::Tracks& tracks) {
  return std::any_of(tracks.begin(), tracks.end(),
                     [](const auto& track) { return !track.second.keys.empty(); });
}

bool items_keyed(const layers::Layers& doc) {
  return std::any_of(doc.layers.begin(), doc.layers.end(), [](const layers::Layer& row) {
    return std::any_of(row.items.begin(), row.items.end(),
                       [](const layers::Item& item) { return any_keys(item.keyframes); });
  });
}

// A clip with a look of its own or a layer item with a colour change: the
// original files the timelines point at do not have them.
bool colour_adjusted(const layers::Layers& doc) {
  const bool clips =
      std::any_of(doc.clip_styles.begin(), doc.clip_styles.end(),
                  [](const layers::ClipStyle& c) { return c.style.look.has_value(); });
  return clips || std::any_of(doc.layers.begin(), doc.layers.end(), [](const layers::Layer& row) {
           return std::any_of(row.items.begin(), row.items.end(), [](const layers::Item& item) {
             return item.color && !item.color->is_identity();
           });
         });
}

// The sound of each layer video as the draft takes it: the level of its
// first volume key when it has volume keys.
std::vector<LayerSound> draft_layer_sounds(const layers::Layers& doc, const EditPlan& plan,
                                           bool captions) {
  std::vector<LayerSound> out;
  for (const auto& s : layers::sounds_for_export(doc, plan, {captions, false, false})) {
    const double db = s.volume ? s.volume->keys.front().value : s.volume_db;
    out.push_back({s.path, s.src_in_s, s.start, s.len, db});
  }
  return out;
}

}  // namespace

void editor_steps(ExportSteps& steps, const vx_media::sidecar::Sidecar& runner,
                  const analyze::Analysis& job, const EditPlan& plan, const ExportRequest& request,
                  const EditorPlaces& places, const vx_media::sidecar::CancelToken* cancel) {
  auto doc = std::make_shared<const layers::Layers>(layers::load(job.dir.user_stage("review")));
  steps.layer_keyframes = steps.layer_keyframes || items_keyed(*doc);
  steps.main_keyframes = steps.main_keyframes || !layers::KeyedMain::of(*doc, plan).clips.empty();
  const float main_level = layers::main_gain(*doc);
  const std::vector<float> clip_gains = layers::clip_gains(*doc, plan);

  auto timeline = std::make_shared<TimelineJob>();
  timeline->plan = plan;
  timeline->media = job.media;
  if (auto manifest = combine::load(job.media.path)) timeline->built = std::move(manifest->built);
  timeline->naming = request.naming();
  timeline->folder = request.folder;
  timeline->colour_adjusted = colour_adjusted(*doc);
  timeline->main_level = main_level;
  timeline->clip_volumes.assign(clip_gains.begin(), clip_gains.end());
  timeline->sound_effects = request.soundtrack && request.soundtrack->sounds &&
                            !request.soundtrack->sounds->placed.empty();
  if (request.motion) {
    auto grid = plan::video_frames(job);
    const std::vector<std::int64_t> none;
    timeline->zoom_pieces =
        zoom_pieces(*request.motion, joined_plan(plan, timeline->built, job.media), job.media,
                    grid && *grid ? (*grid)->pts : none);
    timeline->zooms = timeline->zoom_pieces != nullptr;
  }
  timeline->bake = timeline_bake(job, plan);
  steps.editor_layers = std::make_shared<EditorLayersSlot>();
  timeline->editor_slot = steps.editor_layers;
  steps.timeline = timelines_with_companions(runner, request, timeline, cancel);

  if (!steps.render_layers) steps.render_layers = std::make_shared<RenderLayersSlot>();
  steps.capcut = [&runner, &job, &plan, &request, places, doc, main_level, clip_gains, cancel,
                  timeline,
                  slot = steps.render_layers]() -> std::expected<ExportOutcome, std::string> {
    CapcutRequest r;
    r.app = places.capcut_app;
    r.drafts = places.capcut_drafts.value_or(capcut::default_drafts_root());
    r.probes = places.probes;
    r.editable_captions = places.capcut_editable_captions;
    r.draft.plan = &plan;
    r.draft.media = &job.media;
    r.draft.name = output_base(request.naming(), job.media.path,
                               mode_word(ExportKind::Capcut, request.width, request.height));
    r.draft.crop = capcut::Crop{
        request.width, request.height, std::min<std::uint32_t>(request.social_crop_permille, 1000),
        std::min<std::uint32_t>(request.crop_y_permille.value_or(500), 1000)};
    r.draft.volumes = main_clip_volumes(main_level, clip_gains, plan.keeps.size());
    if (request.motion) {
      auto grid = plan::video_frames(job);
      const std::vector<std::int64_t> none;
      r.draft.zoom =
          draft_zoom(*request.motion, plan, job.media, grid && *grid ? (*grid)->pts : none, request);
    }
    for (const auto& place : layers::main_places(*doc, plan)) {
      r.draft.places.emplace_back();
      if (place)
        r.draft.places.back() =
            capcut::ClipPlace{place->x, place->y, place->scale, place->rotation_deg};
    }
    const bool captions = request.caption_style.has_value();
    const auto render = slot_layers(slot);
    r.draft.overlays =
        capcut_overlays(runner, job, *doc, plan, request, render ? &*render : nullptr,
                        job.dir.path() / "export" / "capcut_items", r.overlay_warnings);
    if (auto failed = draft_editor_layers(
            r, *timeline, keyframe_time_us(plan.output_len(), plan.source_rate.get())))
      return std::unexpected(std::move(*failed));
    // A merged job's draft plays the recordings it was made of, placed by
    // their first frames in the merged video.
    if (const auto& built = timeline->built; built && !built->clips.empty()) {
      if (auto frame =
              vx_core::rational::Rational::make(built->canvas.fps[1], built->canvas.fps[0])) {
        capcut::Compound compound;
        compound.time_base = *frame;
        for (const auto& clip : built->clips)
          compound.clips.push_back({clip.media, clip.path, clip.name, clip.start_frame});
        r.draft.compound = std::move(compound);
      }
    }
    r.companions = [&, doc, captions](CapcutRequest& req) -> std::expected<void, std::string> {
      // Beside the export's work folders, not inside them.
      const fs::path folder = job.dir.path() / "export";
      std::error_code ec;
      fs::create_directories(folder, ec);
      const fs::path cover = folder / "capcut_cover.jpg";
      const auto& video = job.media.video;
      if (video && video->width > 0 && video->height > 0 && !plan.keeps.empty() &&
          grab_frame(runner, cover, plan.keeps.front().v_in_pts, job.media, cancel))
        req.draft.cover = cover;
      if (request.soundtrack) {
        auto made =
            capcut_soundtrack(runner, *request.soundtrack, plan.source_rate.get(), folder, cancel);
        if (!made) return std::unexpected(made.error());
        req.draft.sounds = std::move(*made);
      }
      const auto layer_sounds = draft_layer_sounds(*doc, plan, captions);
      if (layer_sounds.empty()) return {};
      auto made = capcut_layer_sounds(runner, layer_sounds, plan.source_rate.get(),
                                      folder / "capcut_layer_sounds", cancel);
      if (!made) return std::unexpected(made.error());
      req.draft.sounds.insert(req.draft.sounds.end(), made->begin(), made->end());
      return {};
    };
    // The editable text, unless the captions come only as their picture.
    const auto drafted = draft_captions(job.dir.path(), plan, request);
    if (drafted && (!r.draft.captions_picture || r.editable_captions))
      r.draft.captions = drafted->input;
    return capcut_export(std::move(r));
  };
}

}  // namespace vx_jobs::export_
