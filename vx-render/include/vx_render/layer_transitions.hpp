#pragma once
// A transition between two layer clips, drawn once into a short video with
// an alpha channel: the frames of both clips taken as RGBA pictures, every
// frame drawn with the transition kinds while the clips' transparency is
// kept, and the result encoded as ProRes 4444 with alpha.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "vx_media/sidecar.hpp"
#include "vx_render/error.hpp"
#include "vx_render/transitions.hpp"

namespace vx_render::transitions {

// Frames [start, start + count) of `clip` as "{prefix}_{i:03}.png" in `work`.
std::expected<std::vector<std::filesystem::path>, RenderError> extract_frames(
    const vx_media::sidecar::Sidecar& tools, const std::filesystem::path& work,
    const std::filesystem::path& clip, std::uint32_t start, std::uint32_t count,
    const std::string& prefix, const vx_media::sidecar::CancelToken* cancel = nullptr);

// The filter graph of the picture: its inputs in input-number order and the
// graph ending in "[v]". `a` and `b` are the extracted frames of each clip.
struct LayerGraph {
  std::vector<std::filesystem::path> inputs;
  std::string graph;
};
LayerGraph layer_graph(const Transition& transition, const std::vector<std::filesystem::path>& a,
                       const std::vector<std::filesystem::path>& b, std::uint32_t w,
                       std::uint32_t h, std::int64_t rate_num, std::int64_t rate_den);

// Draws the transition from the end of clip `a` into the start of clip `b`
// (whose first frames, as many as drawn from `a`, are passed over) into
// `output`, through work files in `work`.
std::expected<void, RenderError> layer_picture(
    const vx_media::sidecar::Sidecar& tools, const std::filesystem::path& a,
    const std::filesystem::path& b, const Transition& transition, std::uint32_t w, std::uint32_t h,
    std::int64_t rate_num, std::int64_t rate_den, const std::filesystem::path& output,
    const std::filesystem::path& work, const vx_media::sidecar::CancelToken* cancel = nullptr);

}  // namespace vx_render::transitions
