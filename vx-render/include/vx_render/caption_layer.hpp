#pragma once
// Captions drawn once into a transparent ProRes 4444 layer that an export
// lays over its picture later. The caption renderer draws only opaque
// pictures, so every pass is drawn over black and over white and the alpha
// is read from the difference.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "vx_media/sidecar.hpp"
#include "vx_render/captions.hpp"
#include "vx_render/error.hpp"

namespace vx_render::video {

struct CaptionPasses {
  std::int64_t rate_num = 30;
  std::int64_t rate_den = 1;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double duration = 0;       // seconds
  std::uint64_t offset = 0;  // in the background's time-base units
  std::string select;        // frame selection; may be empty
  std::vector<Subtitles> passes;
};

// The passes drawn on a plain background of `colour`; labels carry `tag`.
std::string caption_pass_chain(const CaptionPasses& passes, const std::string& colour,
                               const std::string& tag);

// The black and white renderings and the alpha matte, ending in [cl_al];
// the rendering over black stays open as [cl_B2].
std::string caption_passes_at(const CaptionPasses& passes);

// Writes the layer to `output` (through "<output>.part.mov").
std::expected<void, RenderError> caption_layer_from(const vx_media::sidecar::Sidecar& tools,
                                                    const CaptionPasses& passes,
                                                    const std::filesystem::path& output,
                                                    const std::function<void(float)>& progress);

// The layer of passes drawn from time 0.
std::expected<void, RenderError> caption_layer(const vx_media::sidecar::Sidecar& tools,
                                               CaptionPasses passes,
                                               const std::filesystem::path& output,
                                               const std::function<void(float)>& progress);

}  // namespace vx_render::video
