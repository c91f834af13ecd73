#pragma once
// Captions whose place the layers document keys ("captions_x", "captions_y",
// "captions_scale", "captions_rotation"), drawn for the rendered videos as a
// picture that follows those keys frame by frame instead of being burned in
// where the style stands them.

#include <cstdint>
#include <optional>
#include <vector>

#include "vx_export/export_caption_places.hpp"
#include "vx_export/export_layers.hpp"
#include "vx_motion/animate.hpp"
#include "vx_render/captions.hpp"

namespace vx_jobs::export_ {

// How many output frames the moving captions cover: every frame that starts
// within the plan's output, and the one at its end.
std::uint64_t moving_caption_frames(const vx_core::schema::plan::EditPlan& plan);

// The captions drawn over the whole width x height frame, stood at each
// place: the frame's centre goes to the place, so the resting place (the
// middle, scale 1, no turn) leaves them where the style draws them.
std::vector<vx_motion::animate::ItemGeometry> caption_geometries(
    const std::vector<CaptionPlace>& places, std::uint32_t width, std::uint32_t height);

// `inner` with the moving captions laid where the captions stand among the
// layers, and marked so the renders no longer burn them in place. Nothing
// changes without captions or without keys for their place; a drawing that
// fails leaves the captions out with a warning for every video.
MakeLayers with_moving_captions(MakeLayers inner, const vx_media::sidecar::Sidecar& runner,
                                const analyze::Analysis& job,
                                std::shared_ptr<const layers::Layers> doc,
                                const vx_core::schema::plan::EditPlan& plan,
                                const ExportRequest& request,
                                const std::optional<vx_render::video::Subtitles>& captions,
                                const vx_media::sidecar::CancelToken* cancel);

}  // namespace vx_jobs::export_
