#include <fmt/format.h>

#include <algorithm>

#include "vx_core/int128.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_layers/animate_keyed.hpp"
#include "vx_export/export_main_cover.hpp"
#include "vx_export/export_moving_captions.hpp"
#include "vx_jobs/layers.hpp"

namespace vx_jobs::export_ {

namespace {

constexpr std::array<const char*, 4> kPlaceTracks = {"captions_x", "captions_y", "captions_scale",
                                                     "captions_rotation"};

bool keyed(const layers::Tracks& tracks) {
  return std::any_of(kPlaceTracks.begin(), kPlaceTracks.end(), [&](const char* name) {
    const auto found = tracks.find(name);
    return found != tracks.end() && !found->second.keys.empty();
  });
}

}  // namespace

std::uint64_t moving_caption_frames(const vx_core::schema::plan::EditPlan& plan) {
  const auto fps = plan.fps.get();
  const vx_core::i128 len = std::max<std::int64_t>(plan.output_len(), 0);
  const vx_core::i128 per =
      static_cast<vx_core::i128>(std::max<std::uint32_t>(plan.source_rate.get(), 1)) *
      std::max<std::int64_t>(fps.den(), 1);
  const vx_core::i128 frames = len * std::max<std::int64_t>(fps.num(), 0) / per;
  return static_cast<std::uint64_t>(std::min<vx_core::i128>(frames, vx_core::kI64Max - 1)) + 1;
}

std::vector<vx_motion::animate::ItemGeometry> caption_geometries(
    const std::vector<CaptionPlace>& places, std::uint32_t width, std::uint32_t height) {
  std::vector<vx_motion::animate::ItemGeometry> out;
  out.reserve(places.size());
  for (const auto& p : places)
    out.push_back({p.x * width, p.y * height, p.scale * width, p.scale * height, p.rotation_deg,
                   std::clamp(p.opacity, 0.0, 1.0)});
  return out;
}

MakeLayers with_moving_captions(MakeLayers inner, const vx_media::sidecar::Sidecar& runner,
                                const analyze::Analysis& job,
                                std::shared_ptr<const layers::Layers> doc,
                                const vx_core::schema::plan::EditPlan& plan,
                                const ExportRequest& request,
                                const std::optional<vx_render::video::Subtitles>& captions,
                                const vx_media::sidecar::CancelToken* cancel) {
  if (!captions) return inner;
  const auto ctx = keyed_ctx(runner, job, plan, request, cancel);
  return [=, inner = std::move(inner), doc = std::move(doc), subtitles = *captions,
          plan = &plan]() -> std::expected<std::optional<DrawnLayers>, std::string> {
    auto drawn = inner ? inner() : std::optional<DrawnLayers>{};
    if (!drawn) return drawn;
    if (!keyed(doc->video_keyframes)) return drawn;
    const auto frames = moving_caption_frames(*plan);
    const auto places = caption_keyframe_places(0, frames, doc->video_keyframes, std::nullopt,
                                                ctx.fps, plan->source_rate.get());
    const double step = static_cast<double>(ctx.fps[1]) /
                        static_cast<double>(std::max<std::int64_t>(ctx.fps[0], 1));
    const double duration = static_cast<double>(frames) * step;
    const auto args = subtitles.strip_args(ctx.width, ctx.height, ctx.fps[0], ctx.fps[1], 0, 0,
                                           ctx.width, ctx.height, duration);
    auto moving =
        animate::captions_keyed(ctx, args, ctx.width, ctx.height,
                                caption_geometries(places, ctx.width, ctx.height), duration);
    if (!*drawn) *drawn = empty_layers(ctx, request);
    if (!moving) {
      (*drawn)->warnings.push_back(
          fmt::format("The captions' moving place couldn't be drawn ({}), so they're left out.",
                      moving.error()));
    } else {
      auto& top = (*drawn)->layers.top;
      top.insert(top.begin(), std::move(*moving));
    }
    // Either way the captions are no longer burned where the style stands them.
    (*drawn)->captions_moved = true;
    return drawn;
  };
}

}  // namespace vx_jobs::export_
