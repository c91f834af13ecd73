#include "vx_app/settings/settings.hpp"

#include "vx_app/settings/settings_json.hpp"
#include "vx_core/json.hpp"
#include "vx_core/profile.hpp"
#include "vx_jobs/text.hpp"

namespace vx_app::settings {

std::vector<ExportKind> default_kinds() {
  return {ExportKind::Social};
}
std::string default_editor_captions() {
  return "exact";
}
std::string default_llm_model() {
  return "claude-sonnet-5-5";
}
std::string default_template() {
  return "{title}";
}
bool default_trim_opening() {
  // The built-in profile is read once: every new record asks for it.
  static const bool v = vx_core::profile::Profile::default_profile().retake.trim_opening_okay;
  return v;
}
std::string default_caption_style() {
  // The default style of the built-in caption catalogue.
  return "tolvy";
}
std::string default_hook_then() {
  return "dynamic_minimal";
}
std::string default_feedback_address() {
  return "feedback@vantrel.com";
}
std::vector<std::string> default_caption_favorites() {
  return {"tolvy", "highlight"};
}
std::string default_drop_choice() {
  return "ask";
}
std::string default_explainer_accent() {
  return "#2BFF6E";
}
std::string default_caption_box_color() {
  // The box colour of the built-in style "highlight".
  return "#6B10DC";
}
std::string default_corner_side() {
  return "left";
}

std::uint32_t pause_cap_ms(const Pacing& pacing) {
  switch (pacing.preset) {
    case PacingPreset::Tight:
      return 20;
    case PacingPreset::Punchy:
      return 40;
    case PacingPreset::Natural:
      return 220;
    case PacingPreset::Relaxed:
      return 250;
    case PacingPreset::Custom:
      return pacing.custom_ms;
  }
  return 220;
}

bool feature_on(const Settings& settings, std::string_view feature) {
  auto it = settings.features.find(std::string(feature));
  return it == settings.features.end() || it->second;
}

// -- Stored settings

Settings from_stored(std::optional<std::string_view> text) {
  if (!text) return Settings{};
  auto value = vx_core::json::parse(*text);
  if (!value) return Settings{};
  if (value->is_object()) {
    for (auto key : {"forced_alignment", "corner_source", "corner_folder", "broll_credits_file"})
      value->as_object().erase(key);
  }
  auto read = vx_core::json::from_value<Settings>(*value);
  if (!read) return Settings{};
  bring_forward(*read);
  return std::move(*read);
}

void bring_forward(Settings& s) {
  if (s.voiceover_tail_v == 0) {
    s.voiceover_tail_ms = 80;
    s.voiceover_tail_v = 1;
  }
  if (s.pacing_v <= 1) {
    bool old = s.pacing.preset == PacingPreset::Punchy ||
               (s.pacing_v == 0 && s.pacing.preset == PacingPreset::Tight);
    if (old) s.pacing = {PacingPreset::Natural, 220};
    s.pacing_v = 2;
  }
  if (s.name_template_v == 0) {
    if (s.name_template == "{name}.vantrel.{mode}") s.name_template = "{title}";
    s.name_template_v = 1;
  }
}

std::expected<std::string, std::string> stored_text(const Settings& settings) {
  if (settings.pacing.custom_ms < 40 || settings.pacing.custom_ms > 2000)
    return std::unexpected(
        "custom pause cap must be 40\xE2\x80\x93"
        "2000 ms");
  auto text = vx_core::json::to_json(settings, vx_core::record::Layout::Compact);
  // The record holds no path, so writing cannot fail.
  return std::move(*text);
}

// -- Saved caption styles

SavedCaptionStyle SavedCaptionStyle::of(const Settings& s, std::string id, std::string_view name) {
  SavedCaptionStyle out;
  out.id = std::move(id);
  out.name = std::string(vx_jobs::text::first_chars(vx_jobs::text::trim(name), 60));
  out.style = s.caption_style;
  out.box_color = s.caption_box_color;
  auto accent = s.caption_accents.find(s.caption_style);
  if (accent != s.caption_accents.end()) out.accent = accent->second;
  out.size_pct = s.caption_size_pct;
  out.nudge_pct = s.caption_nudge_pct;
  out.letter_em = s.caption_letter_em;
  out.line_height = s.caption_line_height;
  out.hook_then = s.caption_hook_then;
  out.echo = s.caption_echo;
  return out;
}

void SavedCaptionStyle::apply(VideoOptions& o) const {
  o.caption_style = style;
  o.caption_box_color = box_color;
  o.caption_size_pct = size_pct;
  o.caption_nudge_pct = nudge_pct;
  o.caption_letter_em = letter_em;
  o.caption_line_height = line_height;
  o.caption_hook_then = hook_then;
  o.caption_echo = echo;
  if (accent)
    o.caption_accents[style] = *accent;
  else
    o.caption_accents.erase(style);
}

}  // namespace vx_app::settings
