#pragma once
// A combined job rendered from its separate original clips numbers the
// joined frames 0, 1, 2, … at the output rate; every time of the video the
// render uses is moved onto that timeline first.

#include <cstdint>
#include <expected>
#include <vector>

#include "vx_core/schema/media.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_render/error.hpp"

namespace vx_render::video {

struct OnOriginals {
  vx_core::schema::media::MediaInfo media;
  vx_core::schema::plan::EditPlan plan;
  std::vector<std::int64_t> times;
};

std::expected<OnOriginals, RenderError> originals_timeline(
    const vx_core::schema::media::MediaInfo& media, const vx_core::schema::plan::EditPlan& plan,
    const std::vector<std::int64_t>& times, std::int64_t rate_num, std::int64_t rate_den);

}  // namespace vx_render::video
