#include <fmt/format.h>

#include <algorithm>

#include "vx_core/int128.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_layers/animate_keyed.hpp"
#include "vx_export/export_main_cover.hpp"
#include "vx_jobs/layers.hpp"

namespace vx_jobs::export_ {

std::vector<std::pair<std::int64_t, std::size_t>> keep_frames(
    const vx_core::schema::plan::EditPlan& plan) {
  std::vector<std::pair<std::int64_t, std::size_t>> out;
  const auto fps = plan.fps.get();
  const std::int64_t num = std::max<std::int64_t>(fps.num(), 1), den = fps.den();
  const std::int64_t rate = std::max<std::uint32_t>(plan.source_rate.get(), 1);
  const auto starts = plan.output_starts();
  const std::int64_t len = plan.output_len();
  std::size_t k = 0;
  for (std::int64_t f = 0;; ++f) {
    const auto p = static_cast<std::int64_t>(static_cast<vx_core::i128>(f) * den * rate / num);
    if (p >= len || den <= 0) break;
    while (k < starts.size() &&
           p >= starts[k] + (plan.keeps[k].a_out.value - plan.keeps[k].a_in.value))
      ++k;
    if (k >= starts.size()) break;
    if (p >= starts[k]) out.emplace_back(p, k);
  }
  return out;
}

animate::KeyedCtx keyed_ctx(const vx_media::sidecar::Sidecar& runner, const analyze::Analysis& job,
                            const vx_core::schema::plan::EditPlan& plan,
                            const ExportRequest& request,
                            const vx_media::sidecar::CancelToken* cancel) {
  const auto fps = plan.fps.get();
  animate::KeyedCtx ctx;
  ctx.sidecar = &runner;
  ctx.dir = job.dir.path();
  ctx.width = request.width;
  ctx.height = request.height;
  ctx.fps = {fps.num(), fps.den()};
  ctx.grid_rate = std::max<std::uint32_t>(plan.source_rate.get(), 1);
  ctx.cancel = cancel;
  return ctx;
}

DrawnLayers empty_layers(const animate::KeyedCtx& ctx, const ExportRequest& request) {
  DrawnLayers made;
  made.layers.width = ctx.width;
  made.layers.height = ctx.height;
  made.layers.anchor_x = std::min<std::uint16_t>(request.social_crop_permille, 1000);
  made.layers.anchor_y = request.crop_y_permille;
  return made;
}

MakeLayers with_main_cover(MakeLayers inner, const vx_media::sidecar::Sidecar& runner,
                           const analyze::Analysis& job, std::shared_ptr<const layers::Layers> doc,
                           const vx_core::schema::plan::EditPlan& plan,
                           const ExportRequest& request,
                           const vx_media::sidecar::CancelToken* cancel, MainStates animated) {
  const auto ctx = keyed_ctx(runner, job, plan, request, cancel);
  return [=, inner = std::move(inner), doc = std::move(doc), animated = std::move(animated),
          plan = &plan]() -> std::expected<std::optional<DrawnLayers>, std::string> {
    auto drawn = inner ? inner() : std::optional<DrawnLayers>{};
    if (!drawn) return drawn;
    if (doc->clip_keyframes.empty() && !animated) return drawn;
    std::vector<animate::TimedState> states;
    if (animated) states = *animated;
    animate::keyed_opacity(*doc, *plan, keep_frames(*plan), states);
    if (animate::covering_states(states).empty()) return drawn;
    auto covers = animate::main_cover(ctx, states);
    if (!*drawn) *drawn = empty_layers(ctx, request);
    if (!covers) {
      (*drawn)->warnings.push_back(fmt::format(
          "The main clips' fades and masks couldn't be drawn ({}), so they're left out.",
          covers.error()));
      return drawn;
    }
    auto& under = (*drawn)->layers.under_style;
    under.insert(under.begin(), covers->begin(), covers->end());
    return drawn;
  };
}

}  // namespace vx_jobs::export_
