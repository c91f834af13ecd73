#pragma once
// What the system draws over the picture, drawn again for the timelines of
// other editors: the placed photos, the text boxes under and over the
// captions, the captions and the merged clips, each as a transparent video
// over the whole edit that the timeline stacks above its main clips. A
// layer that cannot be drawn is left out with a note; the others stay.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_export/export_driver.hpp"
#include "vx_export/export_layers.hpp"
#include "vx_export/export_prepare.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_nle/nle.hpp"
#include "vx_render/captions.hpp"
#include "vx_render/layers.hpp"

namespace vx_jobs::export_ {

struct EditorLayer {
  std::filesystem::path path;
  std::string label;
  std::uint64_t order = 0;  // higher is on top
  bool captions = false;    // the captions layer
  friend bool operator==(const EditorLayer&, const EditorLayer&) = default;
};

inline constexpr std::string_view kEditorPhotosBlack = "editor_photos_black.png";
inline constexpr std::uint64_t kMergedClipsOrder = 11500;

// What every layer of one export is drawn with: the folder the videos go
// to, the edit's frame rate, the output frame and the edit's length.
struct EditorLayerContext {
  const vx_media::sidecar::Sidecar* runner = nullptr;
  std::filesystem::path folder;
  std::int64_t rate_num = 30;
  std::int64_t rate_den = 1;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double seconds = 0;
  const vx_media::sidecar::CancelToken* cancel = nullptr;
};

// The text boxes drawn into `file` of the folder as one layer; nothing
// without items, a note when the drawing fails.
void text_boxes_layer(const EditorLayerContext& context,
                      std::span<const vx_render::layers::Item> items, std::string_view file,
                      std::string_view label, std::uint64_t order, std::vector<EditorLayer>& layers,
                      std::vector<std::string>& messages);

// What the export drew for its videos and hands to the editors.
struct EditorLayerSources {
  const vx_core::schema::media::MediaInfo* source = nullptr;  // the job's video
  std::string job;                                            // named in the log
  const vx_render::layers::Layers* layers = nullptr;          // the render's layer groups
  // The captions as the videos burn them, when the editors get them too.
  std::optional<vx_render::video::Subtitles> captions;
};

// The photos, text under the captions, captions and text over the captions
// drawn into `folder` (made first), in that order; notes go to `messages`.
std::vector<EditorLayer> editor_layers(const vx_media::sidecar::Sidecar& runner,
                                       const vx_core::schema::plan::EditPlan& plan,
                                       const ExportRequest& request,
                                       const EditorLayerSources& sources,
                                       const std::filesystem::path& folder,
                                       const vx_media::sidecar::CancelToken* cancel,
                                       std::vector<std::string>& messages);

// The merged clips' layer put under the first layer stacked above it.
void insert_merged_layer(std::vector<EditorLayer>& layers, EditorLayer merged);

// The render items that show merged clips' pictures (those from `merged`).
std::vector<vx_render::layers::Item> merged_clip_items(const vx_render::layers::Layers& layers,
                                                       const std::filesystem::path& merged);

// Everything the editor timelines and drafts take from the drawing: the
// layers in stacking order, the warnings for every editor output and the
// main clip's frame the layers are placed by.
struct EditorPictures {
  std::vector<EditorLayer> layers;
  std::vector<std::string> warnings;
  EditorFrame frame;
  std::uint32_t width = 0;  // the output frame the layers are drawn on
  std::uint32_t height = 0;
  // Why the timelines that take layers cannot be made (the merged clips
  // could not be drawn).
  std::optional<std::string> failure;
  // The captions were handed to the drawing, so the editors expect them.
  bool captions_wanted = false;
  // The captions are among the layers.
  bool captions_drawn() const;
};

// Filled in by the export once it has drawn its layers; the timelines ask
// for the pictures when the first of them is written.
struct EditorLayersSlot {
  std::function<EditorPictures()> draw;
};

// The layers' videos as the timelines place them: each copied into
// `folder` under its label, running the edit's frames and placed by the
// main clip's frame on an output-sized picture.
std::expected<std::vector<vx_nle::TimelineOverlay>, std::string> editor_overlays(
    const EditorPictures& pictures, const std::filesystem::path& folder, std::int64_t frames,
    std::uint32_t width, std::uint32_t height);

// The warnings a timeline kind gets about the editor layers: an EDL that
// leaves them out, or the drawing's warnings with the captions and (for
// OTIO) the placement notes.
std::vector<std::string> editor_layer_warnings(ExportKind kind, const EditorPictures& pictures);

// What one export draws for the editors once its layers are known: the
// editor layers of `work`, the merged clips as one layer, the warnings
// about merged clips and transitions, and the main clip's frame.
std::function<EditorPictures()> editor_drawing(
    const vx_media::sidecar::Sidecar& runner, const analyze::Analysis& job,
    const vx_core::schema::plan::EditPlan& plan, const ExportRequest& request, MakeLayers layers,
    std::optional<vx_render::video::Subtitles> captions, std::shared_ptr<const layers::Layers> doc,
    std::filesystem::path work, const vx_media::sidecar::CancelToken* cancel);

struct TimelineJob;
struct CapcutRequest;
// The pictures of the export, asked of the slot the first time and kept on
// the timeline job for every later caller; none without a drawing.
const EditorPictures* drawn_pictures(TimelineJob& timeline);

// Asks for the pictures when a kind that takes layers is among `kinds` and
// copies them into the export's pictures folder for the timelines; a copy
// that fails fails those timelines.
void place_editor_pictures(TimelineJob& timeline, std::span<const ExportKind> kinds);

// The layers as full-canvas tracks of the CapCut draft over the edit's
// length (`length_us`), with the drawing's warnings, and whether the
// captions the draft needs are missing; the failure of the drawing
// otherwise.
std::optional<std::string> draft_editor_layers(CapcutRequest& draft, TimelineJob& timeline,
                                               std::int64_t length_us);

}  // namespace vx_jobs::export_
