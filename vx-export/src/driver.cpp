#include "vx_export/export_driver.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <system_error>

#include "vx_core/files.hpp"
#include "vx_export/export_kinds.hpp"
#include "vx_render/output.hpp"

namespace vx_jobs::export_ {
namespace {

// The timelines are made in this order whatever the user's order.
constexpr std::array<ExportKind, 6> kTimelineOrder = {
    ExportKind::Fcpxml,     ExportKind::Fcpxml113, ExportKind::PremiereXml,
    ExportKind::ResolveXml, ExportKind::Otio,      ExportKind::Edl};

bool is_timeline_kind(ExportKind k) {
  return k >= ExportKind::Fcpxml && k <= ExportKind::Edl;
}
bool is_social_kind(ExportKind k) {
  return k == ExportKind::Social || k == ExportKind::SocialHevc;
}

bool asks_for(const std::vector<ExportKind>& kinds, ExportKind k) {
  return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

bool export_cancelled(const vx_media::sidecar::CancelToken* cancel) {
  return cancel != nullptr && cancel->is_cancelled();
}

// The captions file once beside the made outputs, and what timelines and
// drafts leave out.
void close_outcomes(std::vector<ExportOutcome>& outcomes, const ExportRequest& request,
                    const std::filesystem::path& source, const ExportSteps& steps) {
  bool any_ok = std::any_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o.ok; });
  if (steps.captions_srt && any_ok) {
    auto written = [&]() -> std::expected<std::filesystem::path, std::string> {
      auto path = vx_render::output::unique_named_path(
          request.folder, source, output_base(request.naming(), source, "captions"), "srt");
      if (!path) return std::unexpected(path.error().message());
      // A file for the user, beside the videos: readable as they are.
      auto saved =
          vx_core::files::write_atomic(*path, *steps.captions_srt, vx_core::files::Reach::everyone);
      if (!saved) return std::unexpected(saved.error().detail);
      return *path;
    }();
    for (auto& o : outcomes) {
      if (!o.ok) continue;
      if (written) {
        o.message += fmt::format(" Captions: {}.", written->string());
      } else {
        o.warnings.push_back(
            fmt::format("The captions file couldn't be written ({}).", written.error()));
      }
    }
  }
  for (auto& o : outcomes) {
    if (!o.ok) continue;
    bool timeline = is_timeline_kind(o.kind);
    if (steps.portrait_blur && (timeline || o.kind == ExportKind::Capcut))
      o.warnings.push_back(
          "Portrait blur isn't included in timeline files; they use your original clips. Export "
          "a video file to keep it.");
    if ((timeline && (steps.layer_keyframes || steps.main_keyframes)) ||
        (o.kind == ExportKind::Capcut && steps.main_keyframes))
      o.warnings.push_back(
          "Keyframes aren't included in timeline files; they use your original clips. Export a "
          "video file to keep them.");
  }
}

}  // namespace

std::optional<std::string> usable_accent(const std::optional<std::string>& accent) {
  if (!accent || accent->size() != 7 || (*accent)[0] != '#') return std::nullopt;
  bool hex = std::all_of(accent->begin() + 1, accent->end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
  return hex ? accent : std::nullopt;
}

std::filesystem::path work_folder(const std::filesystem::path& job_dir, std::string_view mode,
                                  std::string_view media_blake3) {
  return job_dir / mode / std::string(media_blake3.substr(0, 16));
}

std::vector<ExportOutcome> run_export(const ExportRequest& request,
                                      const std::filesystem::path& source,
                                      const std::filesystem::path& cache_root,
                                      const std::filesystem::path& work,
                                      const vx_media::sidecar::CancelToken* cancel,
                                      const ExportProgress& progress, const ExportSteps& steps) {
  if (auto dest = ensure_dest(request.folder, cache_root); !dest)
    return outcomes_with_message(request.kinds, dest.error());
  if (export_cancelled(cancel)) return outcomes_stopped(request.kinds);

  std::vector<ExportOutcome> outcomes;
  std::vector<ExportKind> working = request.kinds;
  std::optional<std::string> capcut_failure;
  if (asks_for(working, ExportKind::Capcut)) {
    if (progress) progress(ExportKind::Capcut, 0.0);
    auto draft = steps.capcut ? steps.capcut()
                              : std::expected<ExportOutcome, std::string>(
                                    std::unexpected("CapCut drafts aren't made here"));
    if (progress) progress(ExportKind::Capcut, 1.0);
    if (draft) {
      outcomes.push_back(std::move(*draft));
    } else {
      capcut_failure = fmt::format("Couldn't write the CapCut draft ({}).", draft.error());
      if (!asks_for(working, ExportKind::Prores))
        working.insert(working.begin(), ExportKind::Prores);
    }
    drop_capcut_kind(working);
  }

  for (ExportKind kind : kTimelineOrder) {
    if (!asks_for(working, kind)) continue;
    if (progress) progress(kind, 0.0);
    outcomes.push_back(
        steps.timeline ? steps.timeline(kind)
                       : outcomes_with_message(std::array{kind}, "Timelines aren't made here.")[0]);
    if (progress) progress(kind, 1.0);
  }

  for (ExportKind kind : video_kinds(working)) {
    auto report = [&](double fraction) {
      if (progress) progress(kind, fraction);
    };
    ExportOutcome made =
        steps.video ? steps.video(kind, report)
                    : outcomes_with_message(std::array{kind}, "Videos aren't rendered here.")[0];
    if (made.ok && is_social_kind(kind))
      made.warnings.insert(made.warnings.begin(), steps.social_warnings.begin(),
                           steps.social_warnings.end());
    if (capcut_failure && kind == ExportKind::Prores) {
      made.fallback_for = ExportKind::Capcut;
      // A ProRes file that failed too is reported as the failure it is.
      made.message =
          made.ok ? fmt::format("{} Exported ProRes instead. {}", *capcut_failure, made.message)
                  : fmt::format("{} ProRes couldn't be exported either: {}", *capcut_failure,
                                made.message);
    }
    outcomes.push_back(std::move(made));
  }

  std::error_code ec;
  std::filesystem::remove(work / "final_audio.wav", ec);
  close_outcomes(outcomes, request, source, steps);
  return outcomes;
}

}  // namespace vx_jobs::export_
