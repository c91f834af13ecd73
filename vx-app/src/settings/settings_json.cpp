#include "vx_app/settings/settings_json.hpp"

#include "vx_core/json.hpp"

namespace vx_app::settings {
using namespace vx_core::record;

const Kind& describe(Of<Pacing>) {
  static const Kind k = record<Pacing>("Pacing", unknown::reject,
                                       {
                                           required("preset", &Pacing::preset),
                                           required("custom_ms", &Pacing::custom_ms),
                                       });
  return k;
}

const Kind& describe(Of<SavedCaptionStyle>) {
  using S = SavedCaptionStyle;
  static const Kind k =
      record<S>("SavedCaptionStyle", unknown::skip,
                {
                    defaulted("id", &S::id),
                    defaulted("name", &S::name),
                    defaulted("style", &S::style, default_caption_style()),
                    defaulted("box_color", &S::box_color, default_caption_box_color()),
                    defaulted("accent", &S::accent),
                    defaulted("size_pct", &S::size_pct, 100u),
                    defaulted("nudge_pct", &S::nudge_pct, 0),
                    defaulted("letter_em", &S::letter_em, 0.0),
                    defaulted("line_height", &S::line_height),
                    defaulted("hook_then", &S::hook_then, default_hook_then()),
                    defaulted("echo", &S::echo, true),
                });
  return k;
}

const Kind& describe(Of<TextStyle>) {
  static const Kind k = record<TextStyle>("TextStyle", unknown::skip,
                                          {
                                              required("id", &TextStyle::id),
                                              required("name", &TextStyle::name),
                                              required("style", &TextStyle::style),
                                          });
  return k;
}

const Kind& describe(Of<Settings>) {
  using S = Settings;
  static const Kind k = record<S>(
      "Settings", unknown::reject,
      {
          required("pacing", &S::pacing),
          required("local_only", &S::local_only),
          defaulted("theme", &S::theme).never_written(),
          defaulted("export_dir", &S::export_dir),
          defaulted("export_kinds", &S::export_kinds, default_kinds()),
          defaulted("social_crop_permille", &S::social_crop_permille, std::uint16_t{500}),
          defaulted("aspect", &S::aspect, Aspect::Portrait9x16),
          defaulted("crop_y_permille", &S::crop_y_permille),
          defaulted("export_keep_hdr", &S::export_keep_hdr, false),
          defaulted("export_editor_captions", &S::export_editor_captions,
                    default_editor_captions()),
          defaulted("export_capcut_editable_captions", &S::export_capcut_editable_captions, false),
          defaulted("llm_model", &S::llm_model, default_llm_model()),
          defaulted("corpus_dir", &S::corpus_dir),
          defaulted("name_template", &S::name_template, default_template()),
          defaulted("name_template_v", &S::name_template_v, 0u),
          defaulted("pacing_v", &S::pacing_v, 0u),
          defaulted("keyterms", &S::keyterms),
          defaulted("trim_opening_okay", &S::trim_opening_okay, default_trim_opening()),
          defaulted("captions", &S::captions, true),
          defaulted("caption_style", &S::caption_style, default_caption_style()),
          defaulted("caption_accents", &S::caption_accents),
          defaulted("caption_size_pct", &S::caption_size_pct, 100u),
          defaulted("caption_nudge_pct", &S::caption_nudge_pct, 0),
          defaulted("caption_hook_then", &S::caption_hook_then, default_hook_then()),
          defaulted("caption_echo", &S::caption_echo, true),
          defaulted("caption_letter_em", &S::caption_letter_em, 0.0),
          defaulted("caption_digits", &S::caption_digits, true),
          defaulted("caption_line_height", &S::caption_line_height),
          defaulted("caption_saved", &S::caption_saved),
          defaulted("voiceover_device", &S::voiceover_device),
          defaulted("voiceover_preroll_ms", &S::voiceover_preroll_ms, 250u),
          defaulted("voiceover_silence_ms", &S::voiceover_silence_ms, 600u),
          defaulted("voiceover_tail_ms", &S::voiceover_tail_ms, 80u),
          defaulted("voiceover_tail_v", &S::voiceover_tail_v, 0u),
          defaulted("voiceover_talk_only", &S::voiceover_talk_only, true),
          defaulted("voiceover_sensitivity", &S::voiceover_sensitivity, Sensitivity::Normal),
          defaulted("caption_style_new", &S::caption_style_new),
          defaulted("feedback_address", &S::feedback_address, default_feedback_address()),
          defaulted("your_name", &S::your_name),
          defaulted("handle", &S::handle),
          defaulted("caption_favorites", &S::caption_favorites, default_caption_favorites()),
          defaulted("sound_favorites", &S::sound_favorites),
          defaulted("broll_favorites", &S::broll_favorites),
          defaulted("animate_favorites", &S::animate_favorites),
          defaulted("transition_favorites", &S::transition_favorites),
          defaulted("rail_order", &S::rail_order),
          defaulted("font_favorites", &S::font_favorites),
          defaulted("drop_choice", &S::drop_choice, default_drop_choice()),
          defaulted("explainer_accent", &S::explainer_accent, default_explainer_accent()),
          defaulted("caption_box_color", &S::caption_box_color, default_caption_box_color()),
          defaulted("sounds", &S::sounds, true),
          defaulted("sounds_level_db", &S::sounds_level_db, -18),
          defaulted("music", &S::music, true),
          defaulted("music_level_db", &S::music_level_db, -1),
          defaulted("music_loop", &S::music_loop, true),
          defaulted("motion_graphics", &S::motion_graphics, false),
          defaulted("motion_logo_intro", &S::motion_logo_intro, false),
          defaulted("motion_logo_watermark", &S::motion_logo_watermark, false),
          defaulted("motion_logo_end", &S::motion_logo_end, false),
          defaulted("motion_accent", &S::motion_accent),
          defaulted("audio_balance", &S::audio_balance, true),
          defaulted("voice_cleanup", &S::voice_cleanup, false),
          defaulted("voice_cleanup_strength", &S::voice_cleanup_strength, CleanupStrength::Normal),
          defaulted("audio_duck_db", &S::audio_duck_db, 10),
          defaulted("motion_amount_pct", &S::motion_amount_pct, 130u),
          defaulted("motion_push_in", &S::motion_push_in, true),
          defaulted("motion_punches", &S::motion_punches, true),
          defaulted("motion_slow", &S::motion_slow, true),
          defaulted("motion_lists", &S::motion_lists, true),
          defaulted("motion_strength", &S::motion_strength, MotionStrength::Normal),
          defaulted("corner_side", &S::corner_side, default_corner_side()),
          defaulted("clips_thinking", &S::clips_thinking, true),
          defaulted("clips_hook_first", &S::clips_hook_first, false),
          defaulted("clips_run_cap", &S::clips_run_cap, std::uint64_t{600}),
          defaulted("clips_daily_cap", &S::clips_daily_cap, std::uint64_t{3000}),
          defaulted("monthly_allowance_tokens", &S::monthly_allowance_tokens, std::uint64_t{10000}),
          defaulted("clips_run_cap_tokens", &S::clips_run_cap_tokens).never_written(),
          defaulted("clips_daily_cap_tokens", &S::clips_daily_cap_tokens).never_written(),
          defaulted("captions_regen_tokens_per_min", &S::captions_regen_tokens_per_min)
              .never_written(),
          defaulted("smooth_display", &S::smooth_display, true),
          defaulted("features", &S::features).omit_empty(),
          defaulted("text_styles", &S::text_styles),
      });
  return k;
}

const Kind& describe(Of<VideoOptions>) {
  using V = VideoOptions;
  // A missing marker, `caption_digits` or `motion_strength` reads as the
  // value of an older record, not as the new-video value, so that the
  // corrections of settings.hpp can tell it.
  static const Kind k = record<V>(
      "VideoOptions", unknown::skip,
      {
          defaulted("captions", &V::captions, true),
          defaulted("caption_style", &V::caption_style, default_caption_style()),
          defaulted("caption_box_color", &V::caption_box_color, default_caption_box_color()),
          defaulted("caption_accents", &V::caption_accents),
          defaulted("caption_size_pct", &V::caption_size_pct, 100u),
          defaulted("caption_nudge_pct", &V::caption_nudge_pct, 0),
          defaulted("caption_hook_then", &V::caption_hook_then, default_hook_then()),
          defaulted("caption_echo", &V::caption_echo, true),
          defaulted("caption_letter_em", &V::caption_letter_em, 0.0),
          defaulted("caption_line_height", &V::caption_line_height),
          defaulted("caption_digits", &V::caption_digits, false),
          defaulted("caption_digits_set", &V::caption_digits_set, false),
          defaulted("explainer_accent", &V::explainer_accent, default_explainer_accent()),
          defaulted("sounds", &V::sounds, true),
          defaulted("sounds_by_hand", &V::sounds_by_hand, false),
          defaulted("sounds_level_db", &V::sounds_level_db, -18),
          defaulted("music", &V::music, true),
          defaulted("music_level_db", &V::music_level_db, -1),
          defaulted("music_level_v2", &V::music_level_v2, false),
          defaulted("music_level_v3", &V::music_level_v3, false),
          defaulted("explainer_pic_dy", &V::explainer_pic_dy),
          defaulted("motion_graphics", &V::motion_graphics, false),
          defaulted("motion_logo_intro", &V::motion_logo_intro, false),
          defaulted("motion_logo_watermark", &V::motion_logo_watermark, false),
          defaulted("motion_logo_end", &V::motion_logo_end, false),
          defaulted("motion_accent", &V::motion_accent),
          defaulted("audio_balance", &V::audio_balance, true),
          defaulted("voice_cleanup", &V::voice_cleanup, false),
          defaulted("voice_cleanup_strength", &V::voice_cleanup_strength, CleanupStrength::Normal),
          defaulted("audio_duck_db", &V::audio_duck_db, 10),
          defaulted("motion_amount_pct", &V::motion_amount_pct, 130u),
          defaulted("motion_push_in", &V::motion_push_in, true),
          defaulted("motion_punches", &V::motion_punches, true),
          defaulted("motion_slow", &V::motion_slow, true),
          defaulted("motion_lists", &V::motion_lists, true),
          defaulted("motion_strength", &V::motion_strength),
          defaulted("motion_amount_v", &V::motion_amount_v, 0u),
          defaulted("export_kinds", &V::export_kinds, default_kinds()),
          defaulted("social_crop_permille", &V::social_crop_permille, std::uint16_t{500}),
          defaulted("aspect", &V::aspect, Aspect::Portrait9x16),
          defaulted("crop_y_permille", &V::crop_y_permille),
          defaulted("export_keep_hdr", &V::export_keep_hdr, false),
          defaulted("corner_side", &V::corner_side, default_corner_side()),
          defaulted("start_style", &V::start_style, std::string("none")),
          defaulted("start_keyframes", &V::start_keyframes, true),
          defaulted("logo", &V::logo).omit_none(),
      });
  return k;
}

namespace {

// The default record as a value tree, written once.
const vx_core::json::Value& default_options_value() {
  static const vx_core::json::Value v = *vx_core::json::to_value(VideoOptions{});
  return v;
}

}  // namespace

std::expected<VideoOptions, Error> options_from_argument(const vx_core::json::Value& value) {
  // The stored reader gives a few missing keys the values of older records;
  // an argument takes the default record's value for every missing key, so
  // the missing keys are filled in first. `logo` is the one key the default
  // record's value leaves out, and its absence reads as none either way.
  const auto& defaults = default_options_value().as_object();
  if (value.is_object()) {
    vx_core::json::Value filled = value;
    auto& o = filled.as_object();
    for (const auto& [key, v] : defaults) o.emplace(key, v);
    return vx_core::json::from_value<VideoOptions>(filled);
  }
  if (value.is_array()) {
    const auto& fields = kind_of<VideoOptions>().record->fields;
    vx_core::json::Value filled = value;
    auto& a = filled.as_array();
    for (std::size_t i = a.size(); i < fields.size(); ++i) {
      const auto* v = default_options_value().find(fields[i].key);
      a.push_back(v ? *v : vx_core::json::Value());
    }
    return vx_core::json::from_value<VideoOptions>(filled);
  }
  return vx_core::json::from_value<VideoOptions>(value);
}

vx_core::json::Value options_argument_value(const VideoOptions& options) {
  // The record holds no path and writes a float that is not finite as null.
  vx_core::json::Value v = *vx_core::json::to_value(options);
  v.as_object().emplace("logo", vx_core::json::Value());
  return v;
}

}  // namespace vx_app::settings
