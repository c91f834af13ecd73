// The caption frames of the player: the export's captions drawn as
// pictures at the player's size rather than burned into a file.

#include "vx_core/schema/plan.hpp"
#include "vx_export/export_captions.hpp"
#include "vx_export/export_driver.hpp"
#include "vx_export/export_frames.hpp"
#include "vx_export/export_prepare.hpp"

namespace vx_jobs::export_ {

void draw_caption_frames(const vx_media::sidecar::Sidecar& runner,
                         const std::filesystem::path& job_dir,
                         const vx_core::schema::plan::EditPlan& plan, const ExportRequest& request,
                         const std::filesystem::path& work,
                         const vx_media::sidecar::CancelToken* cancel) {
  FramesSlot& slot = *request.frames_slot;
  auto captions = export_captions(job_dir, plan, request, work);
  std::vector<vx_render::video::Subtitles> layers;
  if (captions.burned) layers.push_back(std::move(*captions.burned));
  const auto size = caption_picture_size(slot.picture_width, request.width, request.height);
  const auto fps = plan.fps.get();
  slot.store(caption_frames::frames_for(
      runner, layers, job_dir.filename().string(), slot.folder, request.width, request.height,
      size.width, size.height, fps.num(), fps.den(), output_frames(plan), slot.mode, work, cancel));
}

}  // namespace vx_jobs::export_
