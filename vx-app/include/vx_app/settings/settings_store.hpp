#pragma once
// The settings and the new-video defaults as the job store keeps them: the
// rows "settings" and "new_video_defaults" of its settings table, each one
// compact JSON text.

#include <cstdint>
#include <expected>
#include <string>

#include "vx_app/error.hpp"
#include "vx_app/settings/settings.hpp"

namespace vx_app::settings {

// The stored settings (from_stored: the new record when none read); fails
// only when the store fails.
std::expected<Settings, AppError> load(db::Db& db);
// Checks the custom pause cap and stores the record's compact text.
std::expected<void, AppError> save(db::Db& db, const Settings& settings);
// The pause cap handed to the plan; 120 ms when the settings cannot be read.
std::uint32_t pause_ms_or_default(const std::expected<Settings, AppError>& settings);

// The options given to new videos: the stored row with its corrections
// (written back when one applied), or, with no row, those made from the
// default settings. A stored row that does not read fails with "New video
// defaults: " and the reader's message until it is replaced.
std::expected<VideoOptions, AppError> new_video_defaults(db::Db& db, const EditChecks& checks);
// The text of options as a job's column and the row hold it.
std::string options_text(const VideoOptions& options);

}  // namespace vx_app::settings
