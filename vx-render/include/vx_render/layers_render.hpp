#pragma once
// The layer groups handed to the render driver: bundled when many, their
// inputs in stacking order, and the chains that lay them over the picture.

#include "vx_media/sidecar.hpp"
#include "vx_render/layers.hpp"
#include "vx_render/request.hpp"

namespace vx_render::layers {

// The driver chooses the colour mode of the social chain's groups itself:
// it alone knows whether the output stays HDR and where its table is.
video::PrepareLayers prepare_layers(Layers layers, const vx_media::sidecar::Sidecar& runner);

}  // namespace vx_render::layers
