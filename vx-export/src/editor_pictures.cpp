// The editor layers of one export: drawn once, when the first timeline that
// takes them is written, from the same layer groups as the videos.

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "vx_export/export_capcut.hpp"
#include "vx_export/export_editor_layers.hpp"
#include "vx_export/export_kinds.hpp"
#include "vx_export/export_timelines.hpp"

namespace vx_jobs::export_ {

namespace {

namespace fs = std::filesystem;
namespace ly = vx_render::layers;

std::optional<SourceSize> source_size(const vx_core::schema::media::MediaInfo& media) {
  if (!media.video) return std::nullopt;
  return SourceSize{media.video->width, media.video->height, media.video->rotation_deg};
}

}  // namespace

std::function<EditorPictures()> editor_drawing(
    const vx_media::sidecar::Sidecar& runner, const analyze::Analysis& job,
    const vx_core::schema::plan::EditPlan& plan, const ExportRequest& request, MakeLayers layers,
    std::optional<vx_render::video::Subtitles> captions, std::shared_ptr<const layers::Layers> doc,
    fs::path work, const vx_media::sidecar::CancelToken* cancel) {
  return
      [&runner, &job, &plan, &request, layers = std::move(layers), captions = std::move(captions),
       doc = std::move(doc), work = std::move(work), cancel]() -> EditorPictures {
        EditorPictures out;
        out.width = request.width;
        out.height = request.height;
        out.frame = editor_main_frame(source_size(job.media), request);
        // Layers that cannot be made fail the videos with their own
        // message; the editors then get the photos and captions alone.
        auto made = layers ? layers() : std::optional<DrawnLayers>{};
        const ly::Layers* render = made && *made ? &(*made)->layers : nullptr;
        EditorLayerSources sources;
        sources.source = &job.media;
        sources.job = job.dir.path().string();
        sources.layers = render;
        if (request.editor_captions) sources.captions = captions;
        out.captions_wanted = sources.captions.has_value();
        out.layers = editor_layers(runner, plan, request, sources, work, cancel, out.warnings);

        const auto merged = render ? merged_clip_items(*render, job.dir.path() / "merged")
                                   : std::vector<ly::Item>{};
        if (!merged.empty()) {
          const fs::path file = work / "editor_merged.mov";
          std::error_code ec;
          fs::create_directories(work, ec);
          const auto fps = plan.fps.get();
          const auto rate = plan.source_rate.get();
          const double seconds =
              rate == 0 ? 0.0 : static_cast<double>(plan.output_len()) / static_cast<double>(rate);
          auto drawn = ly::items_layer(runner, merged, fps.num(), fps.den(), file, request.width,
                                       request.height, seconds);
          if (!drawn) {
            out.failure = std::string(failed_opening(FailedStep::MergedClipsForEditors)) +
                          drawn.error().message();
            return out;
          }
          insert_merged_layer(out.layers, {file, "Merged clips", kMergedClipsOrder, false});
          out.warnings.push_back(merged_clips_warning(merged.size()));
        }
        if (doc && !doc->item_transitions.empty())
          out.warnings.push_back(transitions_warning(doc->item_transitions.size()));
        return out;
      };
}

const EditorPictures* drawn_pictures(TimelineJob& timeline) {
  if (!timeline.editor && timeline.editor_slot && timeline.editor_slot->draw)
    timeline.editor = std::make_shared<const EditorPictures>(timeline.editor_slot->draw());
  return timeline.editor.get();
}

void place_editor_pictures(TimelineJob& timeline, std::span<const ExportKind> kinds) {
  if (std::none_of(kinds.begin(), kinds.end(), takes_companions)) return;
  const EditorPictures* pictures = drawn_pictures(timeline);
  if (!pictures) return;
  if (pictures->failure) {
    timeline.companion_failure = pictures->failure;
    return;
  }
  if (pictures->layers.empty()) return;
  auto folder =
      companion_folder(timeline.naming, timeline.folder, timeline.media.path, Companion::Pictures);
  if (!folder) {
    if (!timeline.companion_failure) timeline.companion_failure = folder.error();
    return;
  }
  const auto frames =
      static_cast<std::int64_t>(std::min<std::uint64_t>(output_frames(timeline.plan), INT64_MAX));
  auto overlays = editor_overlays(*pictures, *folder, frames, pictures->width, pictures->height);
  if (!overlays) {
    if (!timeline.companion_failure) timeline.companion_failure = std::move(overlays.error());
    return;
  }
  timeline.overlays = std::move(*overlays);
}

}  // namespace vx_jobs::export_

namespace vx_jobs::export_ {

std::optional<std::string> draft_editor_layers(CapcutRequest& draft, TimelineJob& timeline,
                                               std::int64_t length_us) {
  const EditorPictures* pictures = drawn_pictures(timeline);
  if (!pictures) return std::nullopt;
  if (pictures->failure) return pictures->failure;
  draft.editor_warnings = pictures->warnings;
  draft.captions_picture_failed = pictures->captions_wanted && !pictures->captions_drawn();
  draft.draft.captions_picture = pictures->captions_drawn();
  // Drawn on the output frame, which is the draft's canvas: each fills it.
  for (const auto& layer : pictures->layers) {
    capcut::Overlay overlay;
    overlay.path = layer.path;
    overlay.label = layer.label;
    overlay.file_name = layer.path.filename().string();
    overlay.length = length_us;
    overlay.duration = length_us;
    overlay.render_index = layer.order;
    overlay.frame_width = pictures->width;
    overlay.frame_height = pictures->height;
    overlay.width = pictures->width;
    overlay.height = pictures->height;
    draft.draft.overlays.push_back(std::move(overlay));
  }
  return std::nullopt;
}

}  // namespace vx_jobs::export_
