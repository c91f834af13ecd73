#pragma once
// The application settings and the per-video options, held as JSON values
// behind a narrow surface until their records are described: callers ask for
// the few members the core reads, and never look inside otherwise.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "vx_app/error.hpp"
#include "vx_core/json_value.hpp"

namespace vx_app::db {
class Db;
}

namespace vx_app::settings {

class Settings {
 public:
  // The built-in settings.
  static Settings defaults();
  // The settings stored under the key "settings"; the defaults when none are.
  static std::expected<Settings, AppError> load(db::Db& db);
  std::expected<void, AppError> save(db::Db& db) const;
  static Settings from_value(vx_core::json::Value value) { return Settings(std::move(value)); }

  // The pause the planner keeps, from `pacing`: "tight" 20, "punchy" 40,
  // "natural" 220, "relaxed" 250, "custom" its `custom_ms`.
  std::optional<std::uint32_t> pause_ms() const;
  bool local_only() const;
  // A switch of the `features` map; a missing one counts as on.
  bool feature(std::string_view name) const;
  const vx_core::json::Value& value() const { return value_; }

 private:
  explicit Settings(vx_core::json::Value value) : value_(std::move(value)) {}
  vx_core::json::Value value_;
};

// The milliseconds handed to the plan; 120 when the settings cannot be read.
std::uint32_t pause_ms_or_default(const std::expected<Settings, AppError>& settings);

class VideoOptions {
 public:
  // The options that the settings give a new video.
  static VideoOptions of(const Settings& settings);
  static std::optional<VideoOptions> parse(std::string_view json);
  std::string json() const;
  const vx_core::json::Value& value() const { return value_; }

 private:
  explicit VideoOptions(vx_core::json::Value value) : value_(std::move(value)) {}
  vx_core::json::Value value_;
};

}  // namespace vx_app::settings
