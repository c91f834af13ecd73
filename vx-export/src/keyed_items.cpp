#include <algorithm>

#include "vx_pipeline/analysis.hpp"
#include "vx_layers/animate_keyed.hpp"
#include "vx_export/export_keyed_items.hpp"
#include "vx_layers/layers_keyed.hpp"

namespace vx_jobs::export_ {

std::expected<std::optional<vx_render::layers::Item>, std::string> keyed_item(
    const layers::Item& item, const vx_render::layers::Item& placed, const LayerFrame& frame) {
  const auto fps = frame.plan->fps.get();
  animate::KeyedCtx ctx;
  ctx.sidecar = frame.runner;
  ctx.dir = frame.job ? frame.job->dir.path() : frame.work;
  ctx.width = frame.width;
  ctx.height = frame.height;
  ctx.fps = {fps.num(), fps.den()};
  ctx.grid_rate = std::max<std::uint32_t>(frame.plan->source_rate.get(), 1);
  ctx.cancel = frame.cancel;
  const double width = frame.width, height = frame.height;
  const animate::KeyedSource keyed = [&](std::int64_t at) {
    const auto t = layers::adapt(layers::keyed_transform(item, at), width, height);
    animate::KeyedFrame f;
    f.geometry = {t.x, t.y, t.w, t.h, t.rotation_deg, std::clamp(t.opacity, 0.0, 1.0)};
    return f;
  };
  auto drawn = animate::layer_item_keyed(ctx, item.animation.value_or(vx_animate::Animation{}),
                                         &keyed, placed);
  if (!drawn) return std::unexpected(drawn.error());
  return std::move(*drawn);
}

}  // namespace vx_jobs::export_
