#include <fmt/format.h>

#include <cmath>

#include "vx_core/log.hpp"
#include "vx_core/timing.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_looks/corner/cutout_masks.hpp"
#include "vx_export/export_captions.hpp"
#include "vx_export/export_cutout.hpp"

namespace vx_jobs::layers {

std::optional<corner::cutout::Place> keyed_place(const Tracks& tracks,
                                                 const std::optional<transform::Place>& place,
                                                 std::int64_t at) {
  const auto value = [&](const char* name) -> std::optional<double> {
    const auto track = tracks.find(name);
    if (track == tracks.end()) return std::nullopt;
    return vx_animate::keyframes::value_at(track->second, at);
  };
  const auto x = value("x"), y = value("y"), scale = value("scale"), turn = value("rotation_deg");
  if (!x && !y && !scale && !turn) return std::nullopt;
  corner::cutout::Place out;
  if (place) out = {place->x, place->y, place->scale, place->rotation_deg};
  return corner::cutout::Place{x.value_or(out.x), y.value_or(out.y), scale.value_or(out.scale),
                               turn.value_or(out.rotation_deg)};
}

}  // namespace vx_jobs::layers

namespace vx_jobs::export_ {

namespace fs = std::filesystem;
namespace sc = vx_media::sidecar;
using Rate = std::pair<std::int64_t, std::int64_t>;

namespace {

void warn(std::string_view log_line, const std::string& error, std::string warning,
          std::vector<std::string>& warnings) {
  vx_core::log::emit(vx_core::log::Level::Warn, "vx_jobs",
                     fmt::format(fmt::runtime(log_line), error), {});
  warnings.push_back(std::move(warning));
}

Rate rate_of(const vx_core::schema::plan::EditPlan& plan) {
  return {plan.fps.get().num(), plan.fps.get().den()};
}

}  // namespace

corner::cutout::KeyedPlace keyed_place_at(const layers::KeyedMain& keyed) {
  return
      [clips = keyed.clips, rate = keyed.rate](double t) -> std::optional<corner::cutout::Place> {
        if (clips.empty()) return std::nullopt;
        const double at = std::round(t * rate);  // halves away from zero
        if (!std::isfinite(at) || std::fabs(at) > 9.0e18) return std::nullopt;
        const auto s = static_cast<std::int64_t>(at);
        for (const auto& clip : clips) {
          if (s - clip.start < 0 || s - clip.start >= clip.len) continue;
          return layers::keyed_place(clip.keyframes, clip.place, clip.a_in + (s - clip.start))
              .value_or(corner::cutout::Place{});
        }
        return std::nullopt;
      };
}

void follow_zoom(const sc::Sidecar& runner, fs::path& masks, const vx_render::video::Motion& zoom,
                 Rate rate, std::vector<std::string>& warnings) {
  auto moved = corner::cutout::zoomed_masks(runner, masks, zoom, vx_render::video::Region{}, rate);
  if (moved) {
    masks = *moved;
    return;
  }
  warn("the zoom on the cut-out's masks: {}", moved.error(),
       fmt::format("The cut-out couldn't follow the Keyframes zoom ({}): the speaker may not line "
                   "up while it zooms.",
                   moved.error()),
       warnings);
}

void follow_place(const sc::Sidecar& runner, fs::path& masks, const std::vector<PlaceRun>& runs,
                  double seconds, std::vector<std::string>& warnings) {
  auto moved = corner::cutout::placed_masks(runner, masks, runs, seconds);
  if (moved) {
    masks = *moved;
    return;
  }
  warn("the place on the cut-out's masks: {}", moved.error(),
       fmt::format(
           "The cut-out couldn't follow the video's position ({}): the speaker may not line up.",
           moved.error()),
       warnings);
}

void follow_keyframes(const sc::Sidecar& runner, fs::path& masks, const fs::path& unmoved,
                      const layers::KeyedMain& keyed, Rate rate,
                      std::vector<std::string>& warnings) {
  if (keyed.clips.empty()) return;
  auto moved = corner::cutout::keyed_masks(runner, unmoved, masks, rate, keyed_place_at(keyed));
  if (moved) {
    masks = *moved;
    return;
  }
  warn("the keyed place on the cut-out's masks: {}", moved.error(),
       fmt::format("The cut-out couldn't follow the video's keyframes ({}): the speaker may not "
                   "line up where it's keyed.",
                   moved.error()),
       warnings);
}

Movement main_movement(const layers::Layers& doc, const vx_core::schema::plan::EditPlan& plan,
                       std::optional<vx_render::video::Motion> zoom) {
  return {std::move(zoom), main_place_runs(plan, layers::main_places(doc, plan)),
          layers::KeyedMain::of(doc, plan)};
}

void follow_behind(const sc::Sidecar& runner, vx_render::video::Subtitles& captions,
                   const Movement& movement, const vx_core::schema::plan::EditPlan& plan,
                   std::vector<std::string>& warnings) {
  if (!captions.behind_ass || captions.matte.empty()) return;
  const fs::path unmoved = captions.matte;
  const Rate rate = rate_of(plan);
  if (movement.zoom) follow_zoom(runner, captions.matte, *movement.zoom, rate, warnings);
  if (!movement.runs.empty()) {
    const double seconds =
        static_cast<double>(plan.output_len()) / std::max<std::uint32_t>(plan.source_rate.get(), 1);
    follow_place(runner, captions.matte, movement.runs, seconds, warnings);
  }
  follow_keyframes(runner, captions.matte, unmoved, movement.keyed, rate, warnings);
}

std::optional<fs::path> hook_cutout(const sc::Sidecar& runner, const analyze::Analysis& job,
                                    const vx_core::schema::plan::EditPlan& plan,
                                    std::uint32_t crop_x, const vx_render::video::OutFrame& frame,
                                    std::int64_t hook_end, const sc::CancelToken* cancel,
                                    std::vector<std::string>& warnings) {
  auto span = vx_core::timing::span("export: the hook's cut-out");
  auto cut = corner::cutout::ensure_first(runner, job, plan, crop_x, frame,
                                          hook_frames(hook_end, plan.fps, plan.source_rate.get()),
                                          corner::cutout::default_workers(), cancel, {});
  if (cut)
    return corner::cutout::masks_path(corner::cutout::cut_folder(job.dir.path(), cut->first));
  warn("Text Behind Subject: the cut-out failed: {}", cut.error(),
       fmt::format("Text Behind Subject: the speaker couldn't be cut out ({}), so the hook is in "
                   "Dynamic Minimal.",
                   cut.error()),
       warnings);
  return std::nullopt;
}

}  // namespace vx_jobs::export_
