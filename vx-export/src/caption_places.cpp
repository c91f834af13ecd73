#include <algorithm>

#include "vx_core/int128.hpp"
#include "vx_export/export_caption_places.hpp"
#include "vx_jobs/job_helpers.hpp"

namespace vx_jobs::export_ {

std::vector<CaptionPlace> caption_keyframe_places(std::uint64_t first, std::uint64_t end,
                                                  const layers::Tracks& video_keys,
                                                  const std::optional<transform::Place>& base,
                                                  std::array<std::int64_t, 2> fps,
                                                  std::uint32_t source_rate) {
  CaptionPlace rest;
  if (base) rest = {base->x, base->y, base->scale, base->rotation_deg, 1.0};
  const vx_core::i128 per_frame = static_cast<vx_core::i128>(source_rate) * fps[1];
  const vx_core::i128 divisor = std::max<std::int64_t>(fps[0], 1);
  std::vector<CaptionPlace> out;
  if (end > first) out.reserve(end - first);
  for (std::uint64_t frame = first; frame < end; ++frame) {
    const vx_core::i128 at = static_cast<vx_core::i128>(frame) * per_frame / divisor;
    const auto t = static_cast<std::int64_t>(std::clamp(at, vx_core::kI64Min, vx_core::kI64Max));
    CaptionPlace place = rest;
    if (auto v = layers::keyed_value(video_keys, "captions_x", t)) place.x = *v;
    if (auto v = layers::keyed_value(video_keys, "captions_y", t)) place.y = *v;
    if (auto v = layers::keyed_value(video_keys, "captions_scale", t)) place.scale = *v;
    if (auto v = layers::keyed_value(video_keys, "captions_rotation", t)) place.rotation_deg = *v;
    out.push_back(place);
  }
  return out;
}

}  // namespace vx_jobs::export_
