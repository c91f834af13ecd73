#include "vx_app/edits/features_for.hpp"

#include <algorithm>

#include "vx_app/app_core.hpp"
#include "vx_app/export_driver.hpp"

namespace vx_app {

std::expected<settings::Settings, AppError> view_settings(AppCore& core, std::int64_t id) {
  auto s = core.settings_get();
  if (!s) return std::unexpected(s.error());
  auto options = core.video_options(id);
  if (!options) return std::unexpected(options.error());
  return settings::over(*options, std::move(*s));
}

JobFrame features_of(const settings::Settings& view, double width, double height) {
  const auto s = effective(view);
  const double across = std::min<std::uint16_t>(s.social_crop_permille, 1000) / 1000.0;
  const double down =
      s.crop_y_permille ? std::min<std::uint16_t>(*s.crop_y_permille, 1000) / 1000.0 : 0.5;
  JobFrame out;
  // The settings hold the caption switch only; the explainer and the green
  // screen rows come with their own features.
  out.features.captions = s.captions;
  out.full_frame = vx_jobs::layers::full_frame(width, height, across, down);
  return out;
}

std::expected<JobFrame, AppError> features_for(AppCore& core, std::int64_t id, double width,
                                               double height) {
  auto view = view_settings(core, id);
  if (!view) return std::unexpected(view.error());
  return features_of(*view, width, height);
}

}  // namespace vx_app
