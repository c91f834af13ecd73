// A video's own options: reading them with their corrections, the defaults
// new videos start from, and what a finished first analysis applies.

#include <fmt/format.h>

#include "vx_app/app_core.hpp"
#include "vx_app/settings/settings_json.hpp"
#include "vx_app/settings/settings_store.hpp"
#include "vx_core/json.hpp"
#include "vx_core/log.hpp"
#include "vx_jobs/cache.hpp"
#include "vx_jobs/costs.hpp"
#include "vx_looks/explainer_style.hpp"
#include "vx_jobs/motion.hpp"

namespace vx_app {
namespace {

using settings::MotionStrength;
using settings::VideoOptions;
using vx_core::log::Level;

bool has_exports(const db::JobRow& row) {
  if (!row.exports || row.exports->is_null()) return false;
  if (row.exports->is_array()) return !row.exports->as_array().empty();
  if (row.exports->is_object()) return !row.exports->as_object().empty();
  return true;
}

// The styles a video can start with besides the looks.
bool is_own_style(std::string_view style) {
  return style == "reel" || style == "corner" || style == "explainer";
}

}  // namespace

std::expected<settings::Settings, AppError> AppCore::settings_get() {
  auto loaded = settings::load(db_);
  if (!loaded) return loaded;
  ledger_->set_allowance(relay_state() != access::Relay::Unset ? 0
                                                               : loaded->monthly_allowance_tokens);
  return loaded;
}

std::expected<VideoOptions, AppError> AppCore::new_video_defaults() {
  return settings::new_video_defaults(db_, {});
}

std::expected<VideoOptions, AppError> AppCore::video_options(std::int64_t id) {
  auto text = db_.options(id);
  if (!text) return std::unexpected(AppError::database(text.error()));
  std::optional<VideoOptions> stored;
  if (*text) {
    if (auto read = vx_core::json::parse_json_text<VideoOptions>(**text)) stored = std::move(*read);
  }
  if (!stored) return new_video_defaults();
  // A strength never chosen is read the way the video was last seen: a
  // finished or exported one kept the gentler zooms it was shown with.
  MotionStrength unset = MotionStrength::Normal;
  if (!stored->motion_strength) {
    auto row = db_.get(id);
    if (!row) return std::unexpected(AppError::database(row.error()));
    if (*row && ((*row)->state == "done" || has_exports(**row))) unset = MotionStrength::Subtle;
  }
  if (settings::correct_job_options(*stored, unset)) {
    if (auto r = save_video_options(id, *stored); !r) return std::unexpected(r.error());
  }
  return std::move(*stored);
}

std::expected<void, AppError> AppCore::save_video_options(std::int64_t id,
                                                          const VideoOptions& options) {
  if (auto r = db_.set_options(id, settings::options_text(options)); !r)
    return std::unexpected(AppError::database(r.error()));
  return {};
}

std::expected<VideoOptions, AppError> AppCore::set_new_video_defaults(
    std::optional<VideoOptions> given) {
  const vx_core::json::Value nothing{vx_core::json::Object{}};
  if (given) {
    auto current = new_video_defaults();
    if (!current) return std::unexpected(current.error());
    // A strength changed without touching the amount brings its own amount,
    // whatever amount the current defaults held.
    if (given->motion_strength != current->motion_strength &&
        given->motion_amount_pct == current->motion_amount_pct) {
      given->motion_amount_pct = settings::amount_for(given->motion_strength);
    }
    auto prepared = settings::prepare_new_defaults(std::move(*given), *current, config_.is_look);
    if (!prepared) return std::unexpected(AppError::message(prepared.error()));
    prepared->sounds_by_hand = false;
    if (auto r = db_.set_setting("new_video_defaults", settings::options_text(*prepared)); !r)
      return std::unexpected(AppError::database(r.error()));
  } else {
    if (auto r = db_.set_setting("new_video_defaults", ""); !r)
      return std::unexpected(AppError::database(r.error()));
    auto loaded = settings_get();
    if (!loaded) return std::unexpected(loaded.error());
    if (!loaded->caption_style_new.empty()) {
      loaded->caption_style_new.clear();
      if (auto r = settings::save(db_, *loaded); !r) return std::unexpected(r.error());
    }
  }
  emitter_->emit("settings://defaults", nothing);
  return new_video_defaults();
}

void AppCore::apply_video_options(std::int64_t id, const std::filesystem::path& job_dir) {
  auto read_options = [&] {
    auto o = video_options(id);
    return o ? std::move(*o) : settings::of(settings::Settings{});
  };
  const VideoOptions first = read_options();
  const auto dir = vx_jobs::cache::JobDir::at(job_dir);
  const auto review = dir.user_stage("review");
  auto seed_keyframes = [&](bool only_unset) {
    auto edits = vx_jobs::motion::load_edits(review);
    if (edits.enabled == first.start_keyframes || (only_unset && edits.enabled)) return true;
    edits.enabled = first.start_keyframes;
    return static_cast<bool>(vx_jobs::motion::save_edits(review, edits));
  };
  if (config_.motion_auto && !seed_keyframes(true)) {
    vx_core::log::emit(Level::Warn, "vx_app", "saving the motion edits failed",
                       {{"job", std::to_string(id)}});
  }
  if (first.start_style == "none") return;
  auto style = vx_jobs::explainer::load_style(dir);
  if (is_own_style(style.style) || (config_.is_look && config_.is_look(style.style))) return;
  // A video inside a project takes the project's look, not one of its own.
  if (auto row = db_.get(id); row && *row && (*row)->part_of) return;
  if (auto started = config_.stages->start_style(id, first.start_style); !started) {
    vx_core::log::emit(Level::Warn, "vx_app", fmt::format("starting the look: {}", started.error()),
                       {{"job", std::to_string(id)}});
    return;
  }
  // Starting a look may switch its sounds; the video keeps what it showed.
  VideoOptions after = read_options();
  after.sounds = first.sounds;
  after.sounds_by_hand = true;
  (void)save_video_options(id, after);
  if (config_.motion_auto) (void)seed_keyframes(false);
}

}  // namespace vx_app
