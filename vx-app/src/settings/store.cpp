#include "vx_app/db.hpp"
#include "vx_app/settings/settings_json.hpp"
#include "vx_app/settings/settings_store.hpp"
#include "vx_core/json.hpp"

namespace vx_app::settings {

std::expected<Settings, AppError> load(db::Db& db) {
  auto text = db.setting("settings");
  if (!text) return std::unexpected(AppError::database(text.error()));
  if (!*text) return from_stored(std::nullopt);
  return from_stored(**text);
}

std::expected<void, AppError> save(db::Db& db, const Settings& settings) {
  auto text = stored_text(settings);
  if (!text) return std::unexpected(AppError::message(text.error()));
  if (auto r = db.set_setting("settings", *text); !r)
    return std::unexpected(AppError::database(r.error()));
  return {};
}

std::uint32_t pause_ms_or_default(const std::expected<Settings, AppError>& settings) {
  return settings ? pause_cap_ms(settings->pacing) : 120;
}

std::string options_text(const VideoOptions& options) {
  // The options hold no path, so writing cannot fail.
  return *vx_core::json::to_json(options, vx_core::record::Layout::Compact);
}

std::expected<VideoOptions, AppError> new_video_defaults(db::Db& db, const EditChecks& checks) {
  auto text = db.setting("new_video_defaults");
  if (!text) return std::unexpected(AppError::database(text.error()));
  auto row = defaults_row(*text ? std::optional<std::string_view>(**text) : std::nullopt);
  if (!row) {
    auto loaded = load(db);
    if (!loaded) return std::unexpected(loaded.error());
    return fresh_defaults(*loaded, checks);
  }
  auto read = read_defaults_row(*row);
  if (!read) return std::unexpected(AppError::message(read.error()));
  if (read->write_back) {
    if (auto r = db.set_setting("new_video_defaults", options_text(read->options)); !r)
      return std::unexpected(AppError::database(r.error()));
  }
  return std::move(read->options);
}

}  // namespace vx_app::settings
