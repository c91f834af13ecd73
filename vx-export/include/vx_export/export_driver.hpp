#pragma once
// One export of one finished job: the destination checked, the CapCut draft,
// the editor timelines and the rendered videos made in their fixed order,
// then the closing pass (captions file, what timelines leave out). The call
// never fails as a whole: every requested output gets its outcome.
//
// The steps that make the outputs are handed in: the driver owns their
// order, progress, cancellation, fall-backs and the outcome list.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_captions/caption_bank.hpp"
#include "vx_export/export.hpp"
#include "vx_export/export_callbacks.hpp"
#include "vx_export/export_caption_options.hpp"
#include "vx_export/export_explainer.hpp"
#include "vx_media/sidecar.hpp"
#include "vx_render/color_chain.hpp"

namespace vx_jobs::audio_mix {
struct MixOptions;
}
namespace vx_jobs::looks {
struct Export;
}

namespace vx_jobs::corner::render {
struct Layout;
}

namespace vx_jobs::motion {
struct Export;
}

namespace vx_jobs::export_ {

struct FramesSlot;
struct ReelLayer;
struct RenderLayersSlot;
struct EditorLayersSlot;

// What the caller prepared for one export (the naming and output choices of
// the job, its settings and the per-video options).
struct ExportRequest {
  std::optional<std::string> title;
  std::optional<std::string> name;
  std::optional<std::string> caption_style;
  std::optional<std::string> accent;
  // The user's word bank, applied to the captions with the job's own fixes.
  std::vector<caption_bank::Entry> caption_bank;
  // The job's caption option that the style takes: spoken numbers as digits.
  bool caption_digits = false;
  // The job's caption options laid over the style; none keeps the style's.
  std::optional<CaptionOptions> caption_options;
  // The explainer slides drawn beside the talking head in the social files.
  std::optional<ExplainerExport> explainer;
  std::vector<ExportKind> kinds;
  std::filesystem::path folder;
  std::string name_template = "{title}";
  std::string preset;
  std::uint32_t width = 1080;
  std::uint32_t height = 1920;
  // Where the frame is cut from a wider or taller source, in thousandths
  // (over 1000 counts as 1000); no vertical place centres the cut.
  std::uint16_t social_crop_permille = 500;
  std::optional<std::uint16_t> crop_y_permille;
  bool keep_hdr = false;  // the HEVC social file keeps HDR when it can
  // The graded clips' tables over their output spans; any grade counts as a
  // colour adjustment.
  std::vector<vx_render::video::ClipColor> clip_colours;
  // Present only to draw the caption frames of the player: nothing is
  // exported and the frames' record goes into the slot.
  std::shared_ptr<FramesSlot> frames_slot;
  // The sound effects, music and voice-over mixed into the rendered videos.
  std::shared_ptr<const audio_mix::MixOptions> soundtrack;
  // The speaker-in-corner layout the rendered videos take, when chosen.
  std::shared_ptr<const corner::render::Layout> corner;
  // The look drawn over the picture, and the reel made of the video (drawn
  // as "Reel Edit" with the look stacked on it).
  std::shared_ptr<const looks::Export> look;
  std::shared_ptr<const ReelLayer> reel;
  // The job's zooms; the frame list is filled in where the frames are known.
  std::shared_ptr<const motion::Export> motion;
  // The captions go into the timelines for other editors as the picture
  // the videos show.
  bool editor_captions = true;
  Naming naming() const { return {title, name, name_template, preset}; }
};

// The accent colour when it is "#" and six hexadecimal digits.
std::optional<std::string> usable_accent(const std::optional<std::string>& accent);

// The work folder of one mode ("export", "caption_frames", "merged_prep"):
// keyed by the first 16 characters of the source's BLAKE3 so that a changed
// source gets fresh work files.
std::filesystem::path work_folder(const std::filesystem::path& job_dir, std::string_view mode,
                                  std::string_view media_blake3);

// The steps of one export and what the earlier preparation found.
struct ExportSteps {
  // The CapCut draft: its outcome, or why it could not be written.
  std::function<std::expected<ExportOutcome, std::string>()> capcut;
  // One editor timeline.
  std::function<ExportOutcome(ExportKind)> timeline;
  // One rendered video, reporting its own progress from 0 to 1.
  std::function<ExportOutcome(ExportKind, const std::function<void(double)>&)> video;
  // The captions as SRT text, when captions were prepared.
  std::optional<std::string> captions_srt;
  // Warnings of the caption preparation, for made social files only.
  std::vector<std::string> social_warnings;
  bool portrait_blur = false;
  bool layer_keyframes = false;  // an item of the layers document has keyframes
  bool main_keyframes = false;   // the main video has keyframes
  // Where the rendered videos' layers are handed to the CapCut step.
  std::shared_ptr<RenderLayersSlot> render_layers;
  // Where the export hands its drawn editor layers to the timelines.
  std::shared_ptr<EditorLayersSlot> editor_layers;
};

// Runs one export into the request's folder; `source` is the job's video
// (for names) and `work` the export's work folder.
std::vector<ExportOutcome> run_export(const ExportRequest& request,
                                      const std::filesystem::path& source,
                                      const std::filesystem::path& cache_root,
                                      const std::filesystem::path& work,
                                      const vx_media::sidecar::CancelToken* cancel,
                                      const ExportProgress& progress, const ExportSteps& steps);

}  // namespace vx_jobs::export_
