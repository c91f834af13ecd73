// The defaults new videos start from, taken from one video, and the local
// recogniser's installer.

#include <fmt/format.h>

#include "vx_app/app_core.hpp"
#include "vx_app/settings/settings.hpp"
#include "vx_core/json.hpp"
#include "vx_pipeline/analysis.hpp"
#include "vx_looks/explainer_style.hpp"
#include "vx_jobs/motion.hpp"

namespace vx_app {

std::expected<settings::VideoOptions, AppError> AppCore::new_video_defaults_from(std::int64_t id) {
  auto options = video_options(id);
  if (!options) return std::unexpected(options.error());
  options->music_level_v2 = true;
  options->music_level_v3 = true;
  if (auto bundle = load_job(id)) {
    auto style = vx_jobs::explainer::load_style(bundle->dir).style;
    const bool known = style == "reel" || style == "corner" || style == "explainer" ||
                       (config_.is_look && config_.is_look(style));
    options->start_style = known ? style : "none";
    options->start_keyframes =
        vx_jobs::motion::load_edits(bundle->dir.user_stage("review")).enabled.value_or(false);
  }
  return set_new_video_defaults(*options);
}

std::shared_ptr<whisperx_get::Installer> AppCore::installer() const {
  std::lock_guard lock(set_once_mutex_);
  // The one started here, else the one the application was built with.
  return installer_ ? installer_ : config_.installer;
}

}  // namespace vx_app
