#pragma once
// The export driver the render workers run in the application: it gathers
// what one job's export needs from the job folder, the job row and the
// settings that apply to the job's view, then makes the outputs with the job
// modules' export of a reviewed job.

#include <cstdint>

#include "vx_app/export.hpp"
#include "vx_app/settings/settings.hpp"
#include "vx_core/profile.hpp"
#include "vx_export/export_editors.hpp"

namespace vx_app {

class JobExporter final : public ExportDriver {
 public:
  // `editors` says where CapCut is looked for; the platform's own places
  // unless a caller brings others.
  explicit JobExporter(vx_core::profile::Profile profile,
                       vx_jobs::export_::EditorPlaces editors = {})
      : profile_(std::move(profile)), editors_(std::move(editors)) {}
  std::expected<std::vector<vx_core::json::Value>, AppError> run(
      AppCore& core, const ExportTask& task, const CancelToken& cancel,
      const ExportProgress& progress) override;

 private:
  vx_core::profile::Profile profile_;
  vx_jobs::export_::EditorPlaces editors_;
};

// The settings of one job's view with the feature switches the person
// turned off forcing their fields off; an absent switch counts as on.
settings::Settings effective(settings::Settings settings);

// The size of the output frame an aspect gives.
struct FrameSize {
  std::uint32_t width = 1080;
  std::uint32_t height = 1920;
  friend bool operator==(const FrameSize&, const FrameSize&) = default;
};
FrameSize frame_size(vx_core::aspect::Aspect aspect);

// The job's caption options as the export lays them over its captions: the
// size and nudge percents as a factor and a share of the frame height.
vx_jobs::export_::CaptionOptions export_caption_options(const settings::Settings& settings);
// The accent colour the person chose for the caption style in use.
std::optional<std::string> export_caption_accent(const settings::Settings& settings);

}  // namespace vx_app
