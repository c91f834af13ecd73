#include "vx_app/settings.hpp"

#include "json_text.hpp"
#include "vx_app/db.hpp"

namespace vx_app::settings {
namespace {

using vx_core::json::Value;

const Value* member(const Value& v, std::string_view key) {
  return v.find(key);
}

}  // namespace

Settings Settings::defaults() {
  return Settings(Value(vx_core::json::Object{}));
}

std::expected<Settings, AppError> Settings::load(db::Db& db) {
  auto text = db.setting("settings");
  if (!text) return std::unexpected(AppError::database(text.error()));
  if (!*text) return defaults();
  Settings out = defaults();
  auto value = json_text::parse(**text);
  if (!value || !value->is_object()) {
    return std::unexpected(AppError::message("the settings didn't parse"));
  }
  out.value_.as_object().swap(value->as_object());
  return out;
}

std::expected<void, AppError> Settings::save(db::Db& db) const {
  auto r = db.set_setting("settings", json_text::compact(value_));
  if (!r) return std::unexpected(AppError::database(r.error()));
  return {};
}

std::optional<std::uint32_t> Settings::pause_ms() const {
  const Value* pacing = member(value_, "pacing");
  const Value* preset = pacing ? member(*pacing, "preset") : nullptr;
  std::string_view name = "natural";
  if (preset && preset->is_string()) name = preset->as_string();
  if (name == "tight") return 20;
  if (name == "punchy") return 40;
  if (name == "natural" || name == "my_style") return 220;
  if (name == "relaxed") return 250;
  if (name == "custom") {
    const Value* ms = member(*pacing, "custom_ms");
    if (ms && ms->kind() == Value::Kind::PosInt && ms->as_pos_int() <= UINT32_MAX) {
      return static_cast<std::uint32_t>(ms->as_pos_int());
    }
  }
  return std::nullopt;
}

bool Settings::local_only() const {
  const Value* v = member(value_, "local_only");
  return v && v->is_bool() && v->as_bool();
}

bool Settings::feature(std::string_view name) const {
  const Value* features = member(value_, "features");
  const Value* v = features ? member(*features, name) : nullptr;
  return !(v && v->is_bool() && !v->as_bool());
}

std::uint32_t pause_ms_or_default(const std::expected<Settings, AppError>& settings) {
  if (!settings) return 120;
  return settings->pause_ms().value_or(120);
}

VideoOptions VideoOptions::of(const Settings&) {
  // The options record derives its fields from the settings; until it is
  // described, a new video starts from the record's own defaults.
  return VideoOptions(Value(vx_core::json::Object{}));
}

std::optional<VideoOptions> VideoOptions::parse(std::string_view json) {
  auto v = json_text::parse(json);
  if (!v || !v->is_object()) return std::nullopt;
  std::optional<VideoOptions> out(VideoOptions(vx_core::json::Value(vx_core::json::Object{})));
  out->value_.as_object().swap(v->as_object());
  return out;
}

std::string VideoOptions::json() const {
  return json_text::compact(value_);
}

}  // namespace vx_app::settings
