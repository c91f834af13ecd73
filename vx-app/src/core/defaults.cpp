// Per-video options, the defaults new videos start from, and the AI relay
// client the core is completed with at start.

#include <fmt/format.h>

#include "vx_app/app_core.hpp"
#include "vx_app/settings.hpp"
#include "vx_app/settings_json.hpp"
#include "vx_app/settings_store.hpp"
#include "vx_core/json.hpp"
#include "vx_jobs/analysis.hpp"
#include "vx_jobs/costs.hpp"
#include "vx_jobs/explainer_style.hpp"
#include "vx_jobs/motion.hpp"
#include "vx_jobs/timed_steps.hpp"

namespace vx_app {
namespace {

using vx_core::json::Value;
constexpr std::string_view kDefaultsKey = "new_video_defaults";

}  // namespace

std::expected<settings::VideoOptions, AppError> AppCore::video_options(std::int64_t id) {
  auto row = get_job(id);
  if (!row) return std::unexpected(row.error());
  auto text = db_.options(id);
  if (!text) return std::unexpected(AppError::database(text.error()));
  if (!*text) return new_video_defaults();
  auto read = vx_core::json::parse_json_text<settings::VideoOptions>(**text);
  if (!read) return std::unexpected(AppError::message("Video options: " + read.error().text()));
  // A job that was finished before strengths existed kept the gentler look.
  const bool finished = row->state == "done" || row->exports.has_value();
  if (settings::correct_job_options(
          *read, finished ? settings::MotionStrength::Subtle : settings::MotionStrength::Normal)) {
    (void)save_video_options(id, *read);
  }
  return std::move(*read);
}

std::expected<void, AppError> AppCore::save_video_options(std::int64_t id,
                                                          const settings::VideoOptions& options) {
  if (auto r = db_.set_options(id, settings::options_text(options)); !r)
    return std::unexpected(AppError::database(r.error()));
  return {};
}

std::expected<settings::VideoOptions, AppError> AppCore::new_video_defaults() {
  return settings::new_video_defaults(db_, {});
}

std::expected<settings::VideoOptions, AppError> AppCore::set_new_video_defaults(
    const std::optional<settings::VideoOptions>& defaults) {
  if (!defaults) {
    if (auto r = db_.set_setting(kDefaultsKey, ""); !r)
      return std::unexpected(AppError::database(r.error()));
    auto loaded = settings::load(db_);
    if (!loaded) return std::unexpected(loaded.error());
    ledger_->set_allowance(has_worker() ? 0 : loaded->monthly_allowance_tokens);
    if (!loaded->caption_style_new.empty()) {
      loaded->caption_style_new.clear();
      if (auto saved = settings::save(db_, *loaded); !saved) return std::unexpected(saved.error());
    }
    emitter_->emit("settings://defaults", Value(vx_core::json::Object{}));
    return new_video_defaults();
  }
  auto current = new_video_defaults();
  if (!current) return std::unexpected(current.error());
  // A strength changed without touching the amount brings its own amount,
  // whatever amount the current defaults held.
  settings::VideoOptions given = *defaults;
  if (given.motion_strength != current->motion_strength &&
      given.motion_amount_pct == current->motion_amount_pct) {
    given.motion_amount_pct = settings::amount_for(given.motion_strength);
  }
  auto prepared = settings::prepare_new_defaults(std::move(given), *current, config_.is_look);
  if (!prepared) return std::unexpected(AppError::message(prepared.error()));
  prepared->sounds_by_hand = false;
  if (auto r = db_.set_setting(kDefaultsKey, settings::options_text(*prepared)); !r)
    return std::unexpected(AppError::database(r.error()));
  emitter_->emit("settings://defaults", Value(vx_core::json::Object{}));
  return new_video_defaults();
}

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

void AppCore::use_worker(std::shared_ptr<vx_jobs::relay::RemoteAi> worker) {
  {
    std::lock_guard lock(set_once_mutex_);
    if (!worker_set_) {
      worker_set_ = true;
      worker_ = std::move(worker);
    }
  }
  // With the relay, usage is metered by the relay server.
  ledger_->set_allowance(0);
}

std::shared_ptr<vx_jobs::relay::RemoteAi> AppCore::worker() const {
  std::lock_guard lock(set_once_mutex_);
  return worker_;
}

bool AppCore::has_worker() const {
  std::lock_guard lock(set_once_mutex_);
  return worker_ != nullptr;
}

std::shared_ptr<whisperx_get::Installer> AppCore::installer() const {
  std::lock_guard lock(set_once_mutex_);
  return installer_;
}

}  // namespace vx_app
