#pragma once
// What an export task still has to make, and the report it gives when a step
// fails or the task is stopped: one failed outcome per kind asked for.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_export/export.hpp"

namespace vx_jobs::export_ {

// The kind's fixed name in messages ("ProRes 422 HQ", "Final Cut Pro XML",
// "CapCut draft", ...).
std::string_view label(ExportKind kind);

// The video kinds among `kinds`, in their order.
std::vector<ExportKind> video_kinds(std::span<const ExportKind> kinds);
// The CapCut draft is reported once, made or failed: it is never tried again.
void drop_capcut_kind(std::vector<ExportKind>& kinds);

inline constexpr std::string_view kExportStopped = "Export stopped.";

// The steps whose failure ends the whole export.
enum class FailedStep { MergedPicture, MergedClip, LayerTransition, MergedClipsForEditors };
std::string_view failed_opening(FailedStep step);

std::vector<ExportOutcome> outcomes_with_message(std::span<const ExportKind> kinds,
                                                 std::string_view message);
std::vector<ExportOutcome> outcomes_stopped(std::span<const ExportKind> kinds);
std::vector<ExportOutcome> outcomes_failed(std::span<const ExportKind> kinds, FailedStep step,
                                           std::string_view detail);

// Timeline and draft writers never see the silence that stood in for a
// missing audio track.
void drop_silent_substitute(std::vector<vx_core::schema::media::AudioInfo>& audio);

}  // namespace vx_jobs::export_
