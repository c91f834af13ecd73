#include <cmath>

#include "capcut/values.hpp"
#include "vx_looks/explainer_mid.hpp"
#include "vx_export/export_captions.hpp"
#include "vx_export/export_driver.hpp"
#include "vx_export/export_explainer.hpp"

namespace vx_jobs::export_ {

namespace fs = std::filesystem;
using capcut::number_or;

namespace {

const vx_core::json::Value* member(const vx_core::json::Value& object, std::string_view key) {
  return object.is_object() ? object.find(key) : nullptr;
}

double finite_or(const vx_core::json::Value& object, std::string_view key, double absent) {
  const double v = number_or(member(object, key), absent);
  return std::isfinite(v) ? v : absent;
}

}  // namespace

std::array<double, 2> slide_caption_point(const vx_core::json::Value& layout, std::uint32_t width,
                                          std::uint32_t height) {
  const double w = width;
  const double h = height;
  const auto* frame = member(layout, "frame");
  if (!frame || !frame->is_object()) return {540.0 / 1080 * w, 968.0 / 1920 * h};
  return {finite_or(layout, "mid_x", 0.5) * w, finite_or(layout, "mid_y", 0.5) * h};
}

std::optional<vx_render::video::Subtitles> slide_captions_input(
    std::span<const captions::Caption> slide_captions, const ExplainerExport& explainer,
    std::uint32_t rate, std::uint32_t width, std::uint32_t height, const fs::path& work) {
  if (slide_captions.empty()) return std::nullopt;
  const auto style = captions::style(captions::default_style_id());
  const double size = 0.62 * burn_text_size(style, width, height);
  const auto [x, y] = slide_caption_point(explainer.layout, width, height);
  const std::string text = explainer::mid_ass_in(slide_captions, rate, style.burn_font_family,
                                                 width, height, size, x, y);
  // No caption fonts folder is set up here: libass finds the family
  // through fontconfig, as for the burned-in captions.
  return script_input(work, "captions_slides.ass", text, work);
}

vx_render::video::Explainer explainer_picture(
    const std::optional<vx_render::video::Subtitles>& captions, const ExplainerExport& explainer) {
  vx_render::video::Explainer out;
  out.video = explainer.video;
  auto& place = out.place;
  place.progress = explainer.curve.empty() ? std::string("0") : explainer::p_expr(explainer.curve);
  place.background = "050505";
  place.border = 6.0;
  if (captions) {
    place.mid_ass = captions->ass;
    place.fonts = captions->fonts;
  }
  const auto& p = explainer.picture;
  place.scale = finite_or(p, "scale", 0.6);
  place.centre_x = finite_or(p, "cx", 0.5);
  place.centre_y = finite_or(p, "cy", 0.85);
  place.rotation = finite_or(p, "rotation_deg", 0);
  place.rise = finite_or(p, "pic_dy", 0);
  return out;
}

vx_render::video::Explainer explainer_for(const ExplainerExport& explainer,
                                          const ExportCaptions& captions,
                                          const vx_core::schema::plan::EditPlan& plan,
                                          const ExportRequest& request, const fs::path& work) {
  const std::uint32_t rate = plan.source_rate.get();
  const auto shown = slide_captions(captions.list, rate, explainer.start_s, explainer.end_s);
  return explainer_picture(
      slide_captions_input(shown, explainer, rate, request.width, request.height, work), explainer);
}

}  // namespace vx_jobs::export_
