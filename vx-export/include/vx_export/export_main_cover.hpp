#pragma once
// The main clips' keyed fades in the rendered videos: a black cover over the
// main video wherever a clip's opacity keys fade it, laid under every other
// layer.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "vx_layers/animate_keyed.hpp"
#include "vx_export/export_layers.hpp"
#include "vx_export/export_main_animation.hpp"

namespace vx_jobs::export_ {

// Each output frame of the plan at its `fps` that shows a keep: (its
// position on the output, the keep's index).
std::vector<std::pair<std::int64_t, std::size_t>> keep_frames(
    const vx_core::schema::plan::EditPlan& plan);

// What every drawing of the export's keyed pictures shares.
animate::KeyedCtx keyed_ctx(const vx_media::sidecar::Sidecar& runner, const analyze::Analysis& job,
                            const vx_core::schema::plan::EditPlan& plan,
                            const ExportRequest& request,
                            const vx_media::sidecar::CancelToken* cancel);
// Layers with nothing in them yet, on the request's output frame.
DrawnLayers empty_layers(const animate::KeyedCtx& ctx, const ExportRequest& request);

// `inner` with the covers laid under its layers, where the main clips'
// animations (`animated`) or opacity keys fade or mask them. A cover that
// cannot be drawn is left out with a warning; the other layers stay.
MakeLayers with_main_cover(MakeLayers inner, const vx_media::sidecar::Sidecar& runner,
                           const analyze::Analysis& job, std::shared_ptr<const layers::Layers> doc,
                           const vx_core::schema::plan::EditPlan& plan,
                           const ExportRequest& request,
                           const vx_media::sidecar::CancelToken* cancel,
                           MainStates animated = nullptr);

}  // namespace vx_jobs::export_
