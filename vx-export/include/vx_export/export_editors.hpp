#pragma once
// The outputs of an export for other editors, made from one reviewed job:
// the timelines against the user's original files and the CapCut draft with
// its cover, layer sounds, clip volumes and layer items. They become the
// CapCut and timeline steps of the export driver.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vx_pipeline/analysis.hpp"
#include "vx_export/capcut.hpp"
#include "vx_export/export_driver.hpp"
#include "vx_jobs/layers.hpp"
#include "vx_render/layers.hpp"

namespace vx_jobs::export_ {

// Where CapCut is looked for, and the person's choices for the draft.
struct EditorPlaces {
  std::filesystem::path capcut_app = "/Applications/CapCut.app";
  // CapCut's own drafts folder under the home folder when none is given.
  std::optional<std::filesystem::path> capcut_drafts;
  capcut::Probes probes;
  bool capcut_editable_captions = false;
};

// Fills in the CapCut and timeline steps of one export of `job` and the
// keyframe flags the closing pass warns with. Everything captured is
// borrowed: the steps are run before the arguments go.
void editor_steps(ExportSteps& steps, const vx_media::sidecar::Sidecar& runner,
                  const analyze::Analysis& job, const vx_core::schema::plan::EditPlan& plan,
                  const ExportRequest& request, const EditorPlaces& places,
                  const vx_media::sidecar::CancelToken* cancel);

// The layer items of the job's layers document that go into a CapCut draft
// as tracks of their own, with the notes for the person appended to
// `messages`. Items CapCut cannot show as they are go in as a picture of
// each, drawn into `drawn` from the export's render layers (`render`); an
// item whose picture is not there or cannot be drawn is left out and
// counted. The canvas is the request's frame.
std::vector<capcut::Overlay> capcut_overlays(
    const vx_media::sidecar::Sidecar& runner, const analyze::Analysis& job,
    const layers::Layers& doc, const vx_core::schema::plan::EditPlan& plan,
    const ExportRequest& request, const vx_render::layers::Layers* render,
    const std::filesystem::path& drawn, std::vector<std::string>& messages);

}  // namespace vx_jobs::export_
