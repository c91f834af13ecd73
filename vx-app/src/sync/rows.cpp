#include <algorithm>

#include "vx_app/settings/settings_json.hpp"
#include "vx_app/accounts/sync.hpp"
#include "vx_core/json.hpp"

namespace vx_app::sync {

namespace json = vx_core::json;

const std::array<std::string_view, 52> kSyncedNames = {
    "captions",
    "caption_style",
    "caption_style_new",
    "caption_accents",
    "caption_size_pct",
    "caption_nudge_pct",
    "caption_hook_then",
    "caption_echo",
    "caption_letter_em",
    "caption_digits",
    "caption_line_height",
    "caption_box_color",
    "pacing",
    "pacing_v",
    "trim_opening_okay",
    "motion_graphics",
    "motion_logo_intro",
    "motion_logo_watermark",
    "motion_logo_end",
    "motion_accent",
    "motion_amount_pct",
    "motion_push_in",
    "motion_punches",
    "motion_slow",
    "motion_lists",
    "motion_strength",
    "sounds",
    "sounds_level_db",
    "music",
    "music_level_db",
    "music_loop",
    "audio_balance",
    "voice_cleanup",
    "voice_cleanup_strength",
    "audio_duck_db",
    "explainer_accent",
    "corner_side",
    "clips_thinking",
    "clips_hook_first",
    "export_kinds",
    "aspect",
    "social_crop_permille",
    "crop_y_permille",
    "export_keep_hdr",
    "export_editor_captions",
    "export_capcut_editable_captions",
    "name_template",
    "name_template_v",
    "your_name",
    "handle",
    "keyterms",
    "rail_order",
};

const std::array<std::string_view, 5> kFavoriteLists = {"caption_favorites", "sound_favorites",
                                                        "broll_favorites", "animate_favorites",
                                                        "transition_favorites"};

namespace {

constexpr std::array<std::string_view, 2> kListsById = {"caption_saved", "text_styles"};

bool synced(std::string_view name) {
  return std::find(kSyncedNames.begin(), kSyncedNames.end(), name) != kSyncedNames.end();
}

const std::string* id_of(const Value& element) {
  const Value* id = element.find("id");
  return id && id->is_string() ? &id->as_string() : nullptr;
}

}  // namespace

Rows rows_of(const Value& settings) {
  Rows rows;
  for (auto name : kSyncedNames)
    if (const Value* v = settings.find(name)) rows["s." + std::string(name)] = *v;
  for (auto list : kListsById) {
    const Value* elements = settings.find(list);
    if (!elements || !elements->is_array()) continue;
    for (const auto& e : elements->as_array())
      if (const std::string* id = id_of(e)) rows[std::string(list) + "." + *id] = e;
  }
  for (auto list : kFavoriteLists) {
    const Value* items = settings.find(list);
    if (!items || !items->is_array()) continue;
    for (const auto& item : items->as_array())
      if (item.is_string()) rows["fav." + std::string(list) + "." + item.as_string()] = Value(true);
  }
  return rows;
}

Rows local_rows(const settings::Settings& s, const settings::VideoOptions& defaults) {
  // The settings hold no path, so the value tree always builds.
  Rows rows = rows_of(*json::to_value(settings::over(defaults, s)));
  rows["v.start_style"] = Value(defaults.start_style);
  return rows;
}

void apply(Value& settings, std::string_view key, const Value& value) {
  if (!settings.is_object()) return;
  auto& members = settings.as_object();
  if (key.starts_with("s.")) {
    auto name = key.substr(2);
    if (synced(name)) members[std::string(name)] = value;
    return;
  }
  if (key.starts_with("fav.")) {
    auto rest = key.substr(4);
    for (auto list : kFavoriteLists) {
      if (!rest.starts_with(list) || rest.size() <= list.size() || rest[list.size()] != '.')
        continue;
      auto it = members.find(list);
      if (it == members.end() || !it->second.is_array()) return;
      auto item = rest.substr(list.size() + 1);
      auto& items = it->second.as_array();
      std::erase_if(items, [&](const Value& v) { return v.is_string() && v.as_string() == item; });
      if (value == Value(true)) items.emplace_back(item);
      return;
    }
    return;
  }
  for (auto list : kListsById) {
    if (!key.starts_with(list) || key.size() <= list.size() || key[list.size()] != '.') continue;
    auto it = members.find(list);
    if (it == members.end() || !it->second.is_array()) return;
    auto id = key.substr(list.size() + 1);
    auto& elements = it->second.as_array();
    auto found = std::find_if(elements.begin(), elements.end(), [&](const Value& e) {
      const std::string* eid = id_of(e);
      return eid && *eid == id;
    });
    if (found != elements.end()) {
      if (value.is_null())
        elements.erase(found);
      else
        *found = value;
    } else if (!value.is_null()) {
      elements.push_back(value);
    }
    return;
  }
}

PullReply read_pull_reply(const Value& reply) {
  PullReply out;
  auto i64 = [](const Value* v) -> std::optional<std::int64_t> {
    if (!v) return std::nullopt;
    if (v->kind() == Value::Kind::NegInt) return v->as_neg_int();
    if (v->kind() == Value::Kind::PosInt && v->as_pos_int() <= INT64_MAX)
      return static_cast<std::int64_t>(v->as_pos_int());
    return std::nullopt;
  };
  if (const Value* items = reply.find("items"); items && items->is_array()) {
    for (const auto& item : items->as_array()) {
      const Value* key = item.find("key");
      auto at = i64(item.find("changed_at"));
      if (!key || !key->is_string() || !at) continue;
      const Value* value = item.find("value");
      out.items.push_back({key->as_string(), value ? *value : Value(), *at});
    }
  }
  out.now = i64(reply.find("now")).value_or(0);
  return out;
}

Value push_body(const std::vector<Pulled>& rows) {
  json::Array items;
  items.reserve(rows.size());
  for (const auto& r : rows)
    items.push_back(json::Object{
        {"key", Value(r.key)}, {"value", r.value}, {"changed_at", Value(r.changed_at)}});
  return Value(json::Object{{"items", Value(std::move(items))}});
}

Value pull_body(std::int64_t since) {
  return Value(json::Object{{"since", Value(since)}});
}

}  // namespace vx_app::sync
