#include <algorithm>
#include <utility>

#include "vx_export/export_zoom.hpp"

#include "vx_export/capcut.hpp"

namespace vx_jobs::export_ {

vx_render::video::Motion render_motion(const motion::RenderZoom& zoom) {
  vx_render::video::Motion m;
  m.expr = zoom.zoom_expr;
  m.max_zoom = zoom.max_zoom;
  m.keys.reserve(zoom.frames.size());
  for (const auto& f : zoom.frames) m.keys.push_back({f.t, f.z, f.x, f.y});
  return m;
}

namespace {

motion::Export with_frames_of(const motion::Export& zooms,
                              const vx_core::schema::plan::EditPlan& plan,
                              const vx_core::schema::media::VideoInfo& video,
                              std::span<const std::int64_t> pts) {
  motion::Export out = zooms;
  const auto tb = video.time_base.get();
  out.frames = motion::out_frames(plan, pts, tb.num(), tb.den());
  return out;
}

// The part of the upright picture the request's output frame shows.
motion::FrameRect social_frame(const vx_core::schema::media::VideoInfo& video,
                               const ExportRequest& request) {
  const bool turned = video.rotation_deg % 180 != 0;
  const std::uint32_t w = turned ? video.height : video.width;
  const std::uint32_t h = turned ? video.width : video.height;
  return motion::social_frame_in(
      w, h, request.social_crop_permille,
      motion::SocialTarget{request.crop_y_permille, request.width, request.height});
}

}  // namespace

ZoomPlans zoom_plans(const motion::Export& zooms, const vx_core::schema::plan::EditPlan& plan,
                     const vx_core::schema::media::MediaInfo& media,
                     std::span<const std::int64_t> pts, const ExportRequest& request) {
  const auto& video = media.video;
  if (!video || video->width == 0 || video->height == 0) return {};
  const motion::Export with_frames = with_frames_of(zooms, plan, *video, pts);
  ZoomPlans out;
  // The full frame is zoomed before the picture is turned upright; the social
  // frame after, so its rectangle is cut from the upright picture.
  if (auto full = with_frames.render(plan, motion::FrameRect{}, true, video->rotation_deg))
    out.full = render_motion(*full);
  if (auto social = with_frames.render(plan, social_frame(*video, request), false, 0))
    out.social = render_motion(*social);
  return out;
}

std::shared_ptr<const motion::NleZooms> zoom_pieces(const motion::Export& zooms,
                                                    const vx_core::schema::plan::EditPlan& plan,
                                                    const vx_core::schema::media::MediaInfo& media,
                                                    std::span<const std::int64_t> pts) {
  if (!media.video) return nullptr;
  auto pieces = with_frames_of(zooms, plan, *media.video, pts).nle(plan);
  if (std::none_of(pieces.keys.begin(), pieces.keys.end(),
                   [](const auto& keys) { return keys.has_value(); }))
    return nullptr;
  return std::make_shared<const motion::NleZooms>(std::move(pieces));
}

std::optional<capcut::ZoomData> draft_zoom(const motion::Export& zooms,
                                           const vx_core::schema::plan::EditPlan& plan,
                                           const vx_core::schema::media::MediaInfo& media,
                                           std::span<const std::int64_t> pts,
                                           const ExportRequest& request) {
  const auto& video = media.video;
  if (!video || video->width == 0 || video->height == 0) return std::nullopt;
  const motion::Export with_frames = with_frames_of(zooms, plan, *video, pts);
  auto placed = motion::place(with_frames.zooms, with_frames.faces, plan,
                              social_frame(*video, request), with_frames.caption,
                              with_frames.face_framing, with_frames.caption_top);
  motion::keep_real_zooms(placed);
  if (placed.empty()) return std::nullopt;
  capcut::ZoomData out;
  out.rate = plan.source_rate.get();
  for (const auto& p : placed) {
    capcut::ZoomPunch punch{p.start, p.end, p.cx, p.cy, p.z, {}};
    for (const auto& k : p.keys) punch.keys.push_back({k.at, k.v, k.ease, k.linear});
    out.zooms.push_back(std::move(punch));
  }
  for (const auto& f : motion::splits(placed, with_frames.frames))
    out.splits.push_back({f.keep, f.src});
  return out;
}

}  // namespace vx_jobs::export_
