#pragma once
// A render request as one ffmpeg filter graph. Every feature of the edit is
// one stage; the running picture is always "[v]" at the end of the graph, and
// a stage renames that label to its own input and appends a chain that ends
// in "[v]" again.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vx_render/error.hpp"
#include "vx_render/request.hpp"

namespace vx_render::video {

// The fast zoom's part of a render: the decoder's graph and what the feeder
// zooms, one camera per output frame.
struct FastZoom {
  std::string decoder_graph;  // ends in [zin]
  std::uint32_t src_w = 0;    // the decoder's frames
  std::uint32_t src_h = 0;
  FrameViews views;
};

struct Graph {
  std::string text;
  // Files the graph opens by name (pictures, captions, fonts, tables).
  std::vector<std::filesystem::path> files;
  std::optional<FastZoom> fast_zoom;
  std::vector<std::string> layer_inputs;  // the prepared layers' ffmpeg inputs
};

// Replaces the first "[v]" of `graph` with `label`.
std::string rename_first(std::string graph, const std::string& from, const std::string& label);

// The edited preview's scale: the short side at most 1080, BT.709 tags.
std::string preview_scale(const std::string& extra);

// Inserts a downscale to the target before the first colour-matrix scale.
std::string prescaled(const std::string& chain, std::uint32_t src_w, std::uint32_t src_h,
                      std::uint32_t w, std::uint32_t h);

// `seconds` is the render's length; notes for the user are appended. The
// fast zoom is taken only when `fast_zoom` allows it and the request fits.
std::expected<Graph, RenderError> assemble_graph(const RenderRequest& request, RenderKind kind,
                                                 double seconds, std::vector<std::string>& notes,
                                                 bool fast_zoom = false);

}  // namespace vx_render::video
