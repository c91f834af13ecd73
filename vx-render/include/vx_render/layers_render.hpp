#pragma once
// The layer groups handed to the render driver: bundled when many, their
// inputs in stacking order, and the chains that lay them over the picture.

#include "vx_media/sidecar.hpp"
#include "vx_render/layers.hpp"
#include "vx_render/request.hpp"

namespace vx_render::layers {

// `mode` is how the social chain composites its groups (BT.709 for SDR
// output, the SDR-to-HDR table for HDR kept as HDR).
video::PrepareLayers prepare_layers(Layers layers, const vx_media::sidecar::Sidecar& runner,
                                    GroupMode mode);

}  // namespace vx_render::layers
