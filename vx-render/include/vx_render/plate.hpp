#pragma once
// The edited, upright, graded and cropped source as raw BGRA frames on
// standard output: the one complete ffmpeg command the render module hands
// out, for compositions that draw over the plate.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_render/color_chain.hpp"
#include "vx_render/error.hpp"
#include "vx_render/filters.hpp"
#include "vx_render/orientation.hpp"

namespace vx_render::video {

struct PlateArgs {
  std::vector<std::string> args;  // without the program
  std::vector<std::string> notes;
};

// `range` is a span of output frames [start, end).
std::expected<PlateArgs, RenderError> plate_args(
    const vx_core::schema::plan::EditPlan& plan, const vx_core::schema::media::MediaInfo& media,
    std::uint32_t crop_x, std::int64_t rate_num, std::int64_t rate_den, bool threads,
    std::uint32_t thread_count, const std::optional<std::pair<std::uint64_t, std::uint64_t>>& range,
    const std::optional<Originals>& originals, const OutFrame& frame,
    const std::optional<std::vector<ClipColor>>& colors, const ToneMapping& tone = {});

}  // namespace vx_render::video
