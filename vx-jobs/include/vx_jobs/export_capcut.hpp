#pragma once
// The CapCut draft of an export: CapCut found, the draft written into its
// drafts folder, and the outcome the user reads. A failure comes back as its
// reason so that the driver can make ProRes in its place.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "vx_jobs/capcut.hpp"
#include "vx_jobs/export.hpp"

namespace vx_jobs::export_ {

struct CapcutRequest {
  std::filesystem::path app = "/Applications/CapCut.app";
  std::filesystem::path drafts;
  capcut::Probes probes;
  capcut::DraftInput draft;  // everything but the detection
  // The captions were wanted in editor outputs but their picture could not
  // be drawn: the draft would not match the video.
  bool captions_picture_failed = false;
  bool editable_captions = false;
  bool has_animations = false;
  std::vector<std::string> editor_warnings;
  std::vector<std::string> overlay_warnings;
};

std::expected<ExportOutcome, std::string> capcut_export(CapcutRequest request);

}  // namespace vx_jobs::export_
