#pragma once
// A timeline for another editor written into the export folder: the edit
// described against the user's original files (each recording of a combined
// video by its own file), never over an existing file, with warnings for
// what the format cannot carry.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_pipeline/combine.hpp"
#include "vx_export/export.hpp"
#include "vx_export/export_main_animation.hpp"
#include "vx_export/motion_export.hpp"
#include "vx_nle/nle.hpp"

namespace vx_jobs::export_ {

// Where a note about what an EDL leaves out sends the user.
inline constexpr std::string_view kUseOthers = "(use Final Cut, Premiere, Resolve or OTIO)";

struct EditorLayersSlot;
struct EditorPictures;

// What the export prepared for its timelines.
struct TimelineJob {
  vx_core::schema::plan::EditPlan plan;
  vx_core::schema::media::MediaInfo media;  // the job's video
  std::optional<combine::Built> built;      // how the video was combined, when it was
  Naming naming;
  std::filesystem::path folder;
  std::vector<vx_nle::SoundClip> sounds;  // the sound effects as written beside the timelines
  std::vector<vx_nle::SoundClip> voiceover;
  bool voiceover_folder = false;  // the voice-over takes were written for the other timelines
  bool sound_effects = false;     // the request places sound effects
  bool zooms = false;             // the job has a zoom plan
  // The pieces split at the zooms' jumps with each piece's zoom keys, made
  // from `joined_plan` so that a combined video's pieces end at its joins.
  std::shared_ptr<const motion::NleZooms> zoom_pieces;
  bool colour_adjusted = false;   // clip colours or a layer item's colour adjustment
  double main_level = 1.0;
  std::vector<double> clip_volumes;
  std::size_t attenuated_breaths = 0;
  // The main clips' animations baked into a timeline plan's per-clip motion;
  // none when the job has no animations.
  TimelineBake bake;
  // Where the export leaves its drawn editor layers, and the layers as the
  // timelines lay them over the main clips.
  std::shared_ptr<EditorLayersSlot> editor_slot;
  std::shared_ptr<const EditorPictures> editor;
  std::vector<vx_nle::TimelineOverlay> overlays;
  // The first companion folder (sounds, voice-over, pictures) that couldn't
  // be written: every timeline but the EDL references it, so they fail.
  std::optional<std::string> companion_failure;
};

// The plan an editor timeline starts from: a combined video's keeps cut at
// the joins between its recordings; any other plan as it is.
vx_core::schema::plan::EditPlan joined_plan(const vx_core::schema::plan::EditPlan& plan,
                                            const std::optional<combine::Built>& built,
                                            const vx_core::schema::media::MediaInfo& media);

// The timeline kinds that reference the companion folders: all but the EDL.
bool takes_companions(ExportKind kind);

// The name the other editor shows: the explicit name, else the title, else
// the source's file stem followed by " Vantrel".
std::string timeline_name(const Naming& naming, const std::filesystem::path& source);

// The plan split at the zooms' jumps, and each piece's zoom keys as the
// writers take a clip's motion.
void with_zoom_keys(const motion::NleZooms& zooms, vx_core::schema::plan::EditPlan& plan,
                    vx_nle::TimelineInput& input);

// Writes one timeline kind; a failure is that kind's failed outcome.
ExportOutcome write_timeline(ExportKind kind, const TimelineJob& job);

}  // namespace vx_jobs::export_
