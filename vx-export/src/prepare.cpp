#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "vx_core/int128.hpp"
#include "vx_export/export_prepare.hpp"

namespace vx_jobs::export_ {
namespace {

double share(std::uint16_t permille) {
  return static_cast<double>(std::min<std::uint16_t>(permille, 1000)) / 1000.0;
}

// The nearest even number, halves up.
std::uint32_t even(double x) {
  return static_cast<std::uint32_t>(std::floor(x / 2 + 0.5)) * 2;
}

}  // namespace

EditorFrame editor_main_frame(const std::optional<SourceSize>& source,
                              const ExportRequest& request) {
  if (!source || request.width == 0 || request.height == 0) return {};
  const bool turned = source->rotation % 180 != 0;
  const double sw = std::max<std::uint32_t>(turned ? source->height : source->width, 1);
  const double sh = std::max<std::uint32_t>(turned ? source->width : source->height, 1);
  const double ow = request.width;
  const double oh = request.height;
  const double aspect = ow / oh;
  EditorFrame f;
  double visible_width = 1;
  if (sw / sh <= aspect) {
    const double visible = (sw / aspect) / sh;
    const double at = request.crop_y_permille ? share(*request.crop_y_permille) : 0.5;
    f.y = visible * 0.5 + (1 - visible) * at - 0.5;
  } else {
    visible_width = aspect * sh / sw;
    f.x = (1 - visible_width) * share(request.social_crop_permille) + visible_width * 0.5 - 0.5;
  }
  f.scale = (visible_width * sw) / (std::min(sw / ow, sh / oh) * ow);
  if (std::abs(f.x) < 1e-9) f.x = 0;
  if (std::abs(f.y) < 1e-9) f.y = 0;
  if (std::abs(f.scale - 1) < 1e-9) f.scale = 1;
  return f;
}

PictureSize caption_picture_size(std::uint32_t requested_width, std::uint32_t out_width,
                                 std::uint32_t out_height) {
  const std::uint32_t asked = requested_width < 2 ? 2 : std::min(requested_width, out_width);
  const std::uint32_t width = std::max<std::uint32_t>(even(asked), 2);
  const double height =
      out_width == 0 ? 0 : static_cast<double>(out_height) * width / static_cast<double>(out_width);
  return {width, std::max<std::uint32_t>(even(height), 2)};
}

std::uint64_t output_frames(const vx_core::schema::plan::EditPlan& plan) {
  const auto fps = plan.fps.get();
  const vx_core::i128 num = static_cast<vx_core::i128>(plan.output_len()) * fps.num();
  const vx_core::i128 den = static_cast<vx_core::i128>(fps.den()) * plan.source_rate.get();
  if (den <= 0 || num <= 0) return 0;
  const vx_core::i128 frames = (num + den - 1) / den;
  if (frames > static_cast<vx_core::i128>(UINT64_MAX)) return 0;
  return static_cast<std::uint64_t>(frames);
}

std::string merged_clips_warning(std::size_t count) {
  return fmt::format(
      "{} merged clip{} went in as one picture (the track \"Merged clips\"): the editor can't "
      "keep a clip merged. Unmerge in the app to edit what's inside there.",
      count, count == 1 ? "" : "s");
}

std::string transitions_warning(std::size_t count) {
  const bool one = count == 1;
  return fmt::format(
      "{} transition{} between layer items {} in the video exports only: the editor timeline has "
      "the items as they are, without {}.",
      count, one ? "" : "s", one ? "is" : "are", one ? "it" : "them");
}

}  // namespace vx_jobs::export_
