#include <fmt/format.h>

#include "vx_jobs/export_capcut.hpp"

namespace vx_jobs::export_ {

std::expected<ExportOutcome, std::string> capcut_export(CapcutRequest request) {
  ExportOutcome outcome;
  outcome.kind = ExportKind::Capcut;
  if (request.captions_picture_failed) {
    // Not a case for ProRes: the user asked for a draft whose captions match.
    outcome.message =
        "The captions picture couldn't be drawn, so the CapCut draft wasn't made (its captions "
        "wouldn't match). Export again; if it fails again, send diagnostics.";
    outcome.warnings = std::move(request.editor_warnings);
    return outcome;
  }
  auto detected = capcut::detect(request.app, request.drafts, request.probes);
  if (!detected) return std::unexpected(detected.error());
  request.draft.detected = &*detected;
  auto written = capcut::write_draft_full(request.draft);
  if (!written) return std::unexpected(written.error());

  outcome.ok = true;
  outcome.path = written->path;
  outcome.message = fmt::format(
      "Draft \"{}\" with {} clips is in CapCut {}. Open CapCut to edit it.{}", written->name,
      written->clips, detected->version,
      written->copied ? " The source was cloned into the draft because CapCut can only read files "
                        "under ~/Movies."
                      : "");
  outcome.warnings = std::move(request.editor_warnings);
  for (auto& w : request.overlay_warnings) outcome.warnings.push_back(std::move(w));
  if (request.draft.captions_picture)
    outcome.warnings.push_back(
        request.editable_captions
            ? "The captions are the picture track \"Captions\", exactly as in the MP4; CapCut's "
              "editable text is on the track \"Editable captions (approximate)\", marked hidden."
            : "The captions are the picture track \"Captions\", exactly as in the MP4 (CapCut's "
              "editable text isn't in the draft; the .srt has the words).");
  if (request.has_animations)
    outcome.warnings.push_back(
        "CapCut drafts don't carry the main clips' animation: it's left out (the video exports "
        "have it).");
  return outcome;
}

}  // namespace vx_jobs::export_
