#pragma once
// The explainer slides of a rendered export: the captions shown in the
// middle of the picture while the slides play, and the talking head's
// place beside the slide layer as the render draws it.

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "vx_core/json_value.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_captions/captions.hpp"
#include "vx_render/request.hpp"

namespace vx_jobs::export_ {

// The slides an export draws: the slide layer (a video with transparency
// over the whole output frame, from the output's start), their time span on
// the output, the shrink curve of the talking head (seconds, 0 full frame to
// 1 in place), the card layout ("mid_x", "mid_y", "frame") and the slide
// picture's settings ("scale", "cx", "cy", "rotation_deg", "pic_dy").
struct ExplainerExport {
  std::filesystem::path video;
  double start_s = 0;
  double end_s = 0;
  std::vector<std::array<double, 2>> curve;
  vx_core::json::Value layout;
  vx_core::json::Value picture;
};

// The point the slide captions are centred on, in pixels of the output
// frame: the layout's "mid_x" and "mid_y" shares ("mid_y" 0.5 when absent)
// when it has a "frame", else the reference point 540 × 968 of a 1080 ×
// 1920 frame carried over to the output frame.
std::array<double, 2> slide_caption_point(const vx_core::json::Value& layout, std::uint32_t width,
                                          std::uint32_t height);

// "captions_slides.ass" in `work` (made when missing): the slide captions in
// the default style at 0.62 of its burn-in size, centred on the layout's
// point; none without captions or when it cannot be written.
std::optional<vx_render::video::Subtitles> slide_captions_input(
    std::span<const captions::Caption> slide_captions, const ExplainerExport& explainer,
    std::uint32_t rate, std::uint32_t width, std::uint32_t height,
    const std::filesystem::path& work);

// The explainer as the render takes it: the slide layer, the curve as the
// progress expression, the slide captions, and the place from the picture
// settings (a missing or non-numeric key gives "scale" 0.6, "cx" 0.5, "cy"
// 0.85, "rotation_deg" 0, "pic_dy" 0), on the near-black background with a
// border of 6 pixels of a 1080-pixel frame.
vx_render::video::Explainer explainer_picture(
    const std::optional<vx_render::video::Subtitles>& captions, const ExplainerExport& explainer);

struct ExportCaptions;
struct ExportRequest;

// The request's explainer with the captions that start inside its span
// shown in the middle of the picture.
vx_render::video::Explainer explainer_for(const ExplainerExport& explainer,
                                          const ExportCaptions& captions,
                                          const vx_core::schema::plan::EditPlan& plan,
                                          const ExportRequest& request,
                                          const std::filesystem::path& work);

}  // namespace vx_jobs::export_
