#include <algorithm>

#include "vx_export/export_kinds.hpp"
#include "vx_media/decode.hpp"

namespace vx_jobs::export_ {

std::string_view label(ExportKind kind) {
  switch (kind) {
    case ExportKind::Prores:
      return "ProRes 422 HQ";
    case ExportKind::SourceCodec:
      return "Source codec";
    case ExportKind::Smart:
      return "Smart render";
    case ExportKind::Social:
      return "1080\u00d71920 social (H.264, lossy)";
    case ExportKind::SocialHevc:
      return "1080\u00d71920 social (HEVC, lossy)";
    case ExportKind::Fcpxml:
      return "Final Cut Pro XML";
    case ExportKind::Fcpxml113:
      return "Final Cut Pro XML 1.13";
    case ExportKind::PremiereXml:
      return "Premiere / Resolve XML";
    case ExportKind::ResolveXml:
      return "DaVinci Resolve XML";
    case ExportKind::Otio:
      return "OpenTimelineIO";
    case ExportKind::Edl:
      return "CMX3600 EDL";
    case ExportKind::Capcut:
      return "CapCut draft";
  }
  return "";
}

std::vector<ExportKind> video_kinds(std::span<const ExportKind> kinds) {
  std::vector<ExportKind> out;
  std::copy_if(kinds.begin(), kinds.end(), std::back_inserter(out),
               [](ExportKind k) { return k < ExportKind::Fcpxml; });
  return out;
}

void drop_capcut_kind(std::vector<ExportKind>& kinds) {
  std::erase(kinds, ExportKind::Capcut);
}

std::string_view failed_opening(FailedStep step) {
  switch (step) {
    case FailedStep::MergedPicture:
      return "A merged clip's picture couldn't be drawn: ";
    case FailedStep::MergedClip:
      return "A merged clip couldn't be drawn: ";
    case FailedStep::LayerTransition:
      return "A transition between layer items couldn't be drawn: ";
    case FailedStep::MergedClipsForEditors:
      return "The merged clips couldn't be drawn for the editor: ";
  }
  return "";
}

std::vector<ExportOutcome> outcomes_with_message(std::span<const ExportKind> kinds,
                                                 std::string_view message) {
  std::vector<ExportOutcome> out;
  out.reserve(kinds.size());
  for (auto k : kinds) {
    ExportOutcome o;
    o.kind = k;
    o.message = std::string(message);
    out.push_back(std::move(o));
  }
  return out;
}

std::vector<ExportOutcome> outcomes_stopped(std::span<const ExportKind> kinds) {
  return outcomes_with_message(kinds, kExportStopped);
}

std::vector<ExportOutcome> outcomes_failed(std::span<const ExportKind> kinds, FailedStep step,
                                           std::string_view detail) {
  return outcomes_with_message(kinds, std::string(failed_opening(step)) + std::string(detail));
}

void drop_silent_substitute(std::vector<vx_core::schema::media::AudioInfo>& audio) {
  std::erase_if(audio, [](const auto& a) { return vx_media::decode::is_silent(a); });
}

}  // namespace vx_jobs::export_
