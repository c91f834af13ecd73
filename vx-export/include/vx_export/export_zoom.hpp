#pragma once
// The zoom plans of an export's rendered videos: one over the whole picture
// for the full-frame kinds, one over the part a social frame shows.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_export/export_driver.hpp"
#include "vx_export/motion_export.hpp"
#include "vx_render/zoom.hpp"

namespace vx_jobs::capcut {
struct ZoomData;
}

namespace vx_jobs::export_ {

struct ZoomPlans {
  std::optional<vx_render::video::Motion> full;
  std::optional<vx_render::video::Motion> social;
};

// The renderer's zoom from a render zoom: one key per zoomed frame.
vx_render::video::Motion render_motion(const motion::RenderZoom& zoom);

// Both plans from the job's zooms, the source's frame times `pts` and the
// request's social frame; none without a picture of known size or without
// a zoom that enlarges it.
ZoomPlans zoom_plans(const motion::Export& zooms, const vx_core::schema::plan::EditPlan& plan,
                     const vx_core::schema::media::MediaInfo& media,
                     std::span<const std::int64_t> pts, const ExportRequest& request);

// The editor timelines' pieces and zoom keys; none when no piece zooms.
std::shared_ptr<const motion::NleZooms> zoom_pieces(const motion::Export& zooms,
                                                    const vx_core::schema::plan::EditPlan& plan,
                                                    const vx_core::schema::media::MediaInfo& media,
                                                    std::span<const std::int64_t> pts);

// The CapCut draft's zoom punches and the cuts they need in the main track,
// placed on the part of the picture the draft's social frame shows; none
// without a picture of known size or without a zoom that enlarges it.
std::optional<capcut::ZoomData> draft_zoom(const motion::Export& zooms,
                                           const vx_core::schema::plan::EditPlan& plan,
                                           const vx_core::schema::media::MediaInfo& media,
                                           std::span<const std::int64_t> pts,
                                           const ExportRequest& request);

}  // namespace vx_jobs::export_
