#include <algorithm>
#include "vx_app/settings/settings.hpp"
#include "vx_app/settings/settings_json.hpp"
#include "vx_core/json.hpp"

namespace vx_app::settings {

// The fields that a video's options share with the settings, in declaration
// order; `of` copies them one way and `over` the other.
#define VX_SHARED_OPTIONS(X)                                                                       \
  X(captions)                                                                                      \
  X(caption_style)                                                                                 \
  X(caption_box_color)                                                                             \
  X(caption_accents)                                                                               \
  X(caption_size_pct)                                                                              \
  X(caption_nudge_pct) X(caption_hook_then) X(caption_echo) X(caption_letter_em)                   \
      X(caption_line_height) X(caption_digits) X(explainer_accent) X(sounds) X(sounds_level_db)    \
          X(music) X(music_level_db) X(motion_graphics) X(motion_logo_intro)                       \
              X(motion_logo_watermark) X(motion_logo_end) X(motion_accent) X(audio_balance)        \
                  X(voice_cleanup) X(voice_cleanup_strength) X(audio_duck_db) X(motion_amount_pct) \
                      X(motion_push_in) X(motion_punches) X(motion_slow) X(motion_lists)           \
                          X(export_kinds) X(social_crop_permille) X(aspect) X(crop_y_permille)     \
                              X(export_keep_hdr) X(corner_side)

VideoOptions of(const Settings& s) {
  VideoOptions o;
#define VX_COPY(f) o.f = s.f;
  VX_SHARED_OPTIONS(VX_COPY)
#undef VX_COPY
  o.motion_strength = s.motion_strength;
  o.caption_digits_set = true;
  o.sounds_by_hand = false;
  o.music_level_v2 = true;
  o.music_level_v3 = true;
  o.explainer_pic_dy.reset();
  o.motion_amount_v = 1;
  o.start_style = "none";
  o.start_keyframes = true;
  o.logo.reset();
  return o;
}

Settings over(const VideoOptions& o, Settings s) {
#define VX_COPY(f) s.f = o.f;
  VX_SHARED_OPTIONS(VX_COPY)
#undef VX_COPY
  s.motion_strength = o.motion_strength.value_or(MotionStrength::Normal);
  return s;
}

#undef VX_SHARED_OPTIONS

std::uint32_t amount_for(std::optional<MotionStrength> strength) {
  if (!strength) return 130;
  switch (*strength) {
    case MotionStrength::Subtle:
      return 115;
    case MotionStrength::Normal:
      return 130;
    case MotionStrength::Punchy:
      return 140;
  }
  return 130;
}

namespace {

// An amount stored before the current scale: punchy 140, normal (or none)
// 130; a subtle amount stays.
void bring_amount_forward(VideoOptions& o) {
  if (o.motion_strength == MotionStrength::Punchy)
    o.motion_amount_pct = 140;
  else if (o.motion_strength != MotionStrength::Subtle)
    o.motion_amount_pct = 130;
  o.motion_amount_v = 1;
}

// A changed strength carries the amount with it, unless the amount was
// changed too or had been set by hand before (it was not the old strength's
// own amount).
void follow_strength(VideoOptions& o, const VideoOptions& before) {
  if (o.motion_strength != before.motion_strength &&
      o.motion_amount_pct == before.motion_amount_pct &&
      before.motion_amount_pct == amount_for(before.motion_strength))
    o.motion_amount_pct = amount_for(o.motion_strength);
}

}  // namespace

bool correct_job_options(VideoOptions& o, MotionStrength unset_strength) {
  bool changed = false;
  if (!o.motion_strength) {
    o.motion_strength = unset_strength;
    changed = true;
  }
  if (o.motion_amount_v == 0) {
    bring_amount_forward(o);
    changed = true;
  }
  return changed;
}

std::optional<vx_core::json::Value> defaults_row(std::optional<std::string_view> text) {
  if (!text || text->empty()) return std::nullopt;
  auto v = vx_core::json::parse(*text);
  if (!v) return std::nullopt;
  return std::move(*v);
}

VideoOptions fresh_defaults(const Settings& loaded, const EditChecks& checks) {
  VideoOptions o = of(Settings{});
  // Without a catalogue to ask, any id that is set counts.
  const auto& id = loaded.caption_style_new;
  if (!id.empty() && (!checks.is_caption_style || checks.is_caption_style(id)))
    o.caption_style = id;
  return o;
}

std::expected<StoredDefaults, std::string> read_defaults_row(const vx_core::json::Value& row) {
  auto read = vx_core::json::from_value<VideoOptions>(row);
  if (!read) return std::unexpected("New video defaults: " + read.error().text());
  StoredDefaults out{std::move(*read), false};
  VideoOptions& o = out.options;
  if (!row.find("caption_digits")) o.caption_digits = true;
  if (!o.music_level_v2) {
    if (o.music_level_db == -20) o.music_level_db = -13;
    o.music_level_v2 = true;
    out.write_back = true;
  }
  if (!o.music_level_v3) {
    o.music_level_db = std::min(o.music_level_db + 12, 0);
    o.music_level_v3 = true;
    out.write_back = true;
  }
  if (o.motion_amount_v == 0) {
    bring_amount_forward(o);
    out.write_back = true;
  }
  return out;
}

std::expected<VideoOptions, std::string> prepare_new_defaults(
    VideoOptions o, const VideoOptions& current,
    const std::function<bool(std::string_view)>& is_look) {
  o.music_level_v2 = true;
  o.music_level_v3 = true;
  follow_strength(o, current);
  o.motion_amount_v = 1;
  static constexpr std::string_view kStarts[] = {"none", "reel", "corner", "explainer"};
  bool known =
      std::find(std::begin(kStarts), std::end(kStarts), o.start_style) != std::end(kStarts);
  if (!known && !(is_look && is_look(o.start_style)))
    return std::unexpected("unknown style " + o.start_style);
  o.caption_box_color = box_colour_or_default(o.caption_box_color);
  return o;
}

VideoOptions options_after_change(const Settings& saved, const VideoOptions& old) {
  VideoOptions o = of(saved);
  o.start_style = old.start_style;
  o.start_keyframes = old.start_keyframes;
  o.logo = old.logo;
  o.caption_digits_set = old.caption_digits_set || old.caption_digits != o.caption_digits;
  o.sounds_by_hand = old.sounds_by_hand || old.sounds != o.sounds;
  follow_strength(o, old);
  return o;
}

}  // namespace vx_app::settings
