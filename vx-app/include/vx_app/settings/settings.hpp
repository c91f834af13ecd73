#pragma once
// The application settings and the options of one video.
//
// `Settings` is the one record of application-wide settings, stored whole as
// JSON under the settings key "settings"; its reader is strict. A new
// `Settings{}` is the whole-record default that stands in when nothing
// readable is stored; a reader gives absent keys their own values, which
// differ for `pacing`, `local_only` and the three version markers (a missing
// marker reads 0, so that a stored record from an older version is brought
// forward once, see from_stored).
//
// `VideoOptions` holds what one video may have differently from the settings;
// its reader is lenient. `VideoOptions{}` is `of(Settings{})`. The stored
// forms (a job's options column, the row "new_video_defaults") read a missing
// `caption_digits`, `caption_digits_set`, `music_level_v2`, `music_level_v3`
// as false, `motion_amount_v` as 0 and `motion_strength` as none, so that the
// corrections below can tell old records; an options argument sent by the
// interface takes the default record's value for every missing key
// (settings_json.hpp: options_from_argument).

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vx_app/settings/settings_choices.hpp"
#include "vx_core/aspect.hpp"
#include "vx_core/json_value.hpp"
#include "vx_sound/audio_mix.hpp"
#include "vx_export/export.hpp"
#include "vx_jobs/motion.hpp"
#include "vx_sound/voiceover.hpp"

namespace vx_app::settings {

using vx_core::aspect::Aspect;
using vx_jobs::export_::ExportKind;
using MotionStrength = vx_jobs::motion::Strength;
using CleanupStrength = vx_jobs::audio_mix::Strength;
using vx_jobs::voiceover::Sensitivity;

struct Pacing {
  PacingPreset preset = PacingPreset::Tight;
  std::uint32_t custom_ms = 220;  // the pause cap of Custom
  friend bool operator==(const Pacing&, const Pacing&) = default;
};

// The longest pause the edit keeps: 20, 40, 220 and 250 ms for the presets,
// `custom_ms` for Custom.
std::uint32_t pause_cap_ms(const Pacing& pacing);

// Defaults of single fields, shared by the new record and by the readers.
std::vector<ExportKind> default_kinds();
std::string default_editor_captions();
std::string default_llm_model();
std::string default_template();
bool default_trim_opening();
std::string default_caption_style();
std::string default_hook_then();
std::string default_feedback_address();
std::vector<std::string> default_caption_favorites();
std::string default_drop_choice();
std::string default_explainer_accent();
std::string default_caption_box_color();
std::string default_corner_side();

struct VideoOptions;
struct Settings;

// A caption look the user saved under a name.
struct SavedCaptionStyle {
  std::string id;
  std::string name;
  std::string style = default_caption_style();
  std::string box_color = default_caption_box_color();
  std::optional<std::string> accent;
  std::uint32_t size_pct = 100;
  std::int32_t nudge_pct = 0;
  double letter_em = 0.0;
  std::optional<double> line_height;
  std::string hook_then = default_hook_then();
  bool echo = true;

  // The current caption look of the settings; the name trimmed and cut to
  // 60 characters.
  static SavedCaptionStyle of(const Settings& settings, std::string id, std::string_view name);
  // Puts the look into a video's options; a saved accent goes into
  // `caption_accents` under `style`, no accent removes that entry.
  void apply(VideoOptions& options) const;
  friend bool operator==(const SavedCaptionStyle&, const SavedCaptionStyle&) = default;
};

// A text style of the text layers, saved by name. `style` is the interface's
// own encoding ("zad1:" and a JSON object), stored and returned unchanged.
struct TextStyle {
  std::string id;
  std::string name;
  std::string style;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct Settings {
  Pacing pacing;
  bool local_only = false;
  std::optional<vx_core::json::Value> theme;  // read and held, never written
  std::optional<std::string> export_dir;
  std::vector<ExportKind> export_kinds = default_kinds();
  std::uint16_t social_crop_permille = 500;
  Aspect aspect = Aspect::Portrait9x16;
  std::optional<std::uint16_t> crop_y_permille;
  bool export_keep_hdr = false;
  std::string export_editor_captions = default_editor_captions();  // "exact" or "editable"
  bool export_capcut_editable_captions = false;
  std::string llm_model = default_llm_model();
  std::optional<std::string> corpus_dir;
  std::string name_template = default_template();
  std::uint32_t name_template_v = 1;
  std::uint32_t pacing_v = 2;
  std::vector<std::string> keyterms;
  bool trim_opening_okay = default_trim_opening();
  bool captions = true;
  std::string caption_style = default_caption_style();
  std::map<std::string, std::string> caption_accents;  // caption style id -> colour
  std::uint32_t caption_size_pct = 100;
  std::int32_t caption_nudge_pct = 0;
  std::string caption_hook_then = default_hook_then();
  bool caption_echo = true;
  double caption_letter_em = 0.0;
  bool caption_digits = true;
  std::optional<double> caption_line_height;
  std::vector<SavedCaptionStyle> caption_saved;
  std::string voiceover_device;
  std::uint32_t voiceover_preroll_ms = 250;
  std::uint32_t voiceover_silence_ms = 600;
  std::uint32_t voiceover_tail_ms = 80;
  std::uint32_t voiceover_tail_v = 1;
  bool voiceover_talk_only = true;
  Sensitivity voiceover_sensitivity = Sensitivity::Normal;
  std::string caption_style_new;
  std::string feedback_address = default_feedback_address();
  std::string your_name;
  std::string handle;
  std::vector<std::string> caption_favorites = default_caption_favorites();
  std::vector<std::string> sound_favorites;
  std::vector<std::string> broll_favorites;
  std::vector<std::string> animate_favorites;
  std::vector<std::string> transition_favorites;
  std::vector<std::string> rail_order;
  std::vector<std::string> font_favorites;
  std::string drop_choice = default_drop_choice();  // "ask", "add" or "new"
  std::string explainer_accent = default_explainer_accent();
  std::string caption_box_color = default_caption_box_color();
  bool sounds = true;
  std::int32_t sounds_level_db = -18;
  bool music = true;
  std::int32_t music_level_db = -1;
  bool music_loop = true;
  bool motion_graphics = false;
  bool motion_logo_intro = false;
  bool motion_logo_watermark = false;
  bool motion_logo_end = false;
  std::string motion_accent;
  bool audio_balance = true;
  bool voice_cleanup = false;
  CleanupStrength voice_cleanup_strength = CleanupStrength::Normal;
  std::int32_t audio_duck_db = 10;
  std::uint32_t motion_amount_pct = 130;
  bool motion_push_in = true;
  bool motion_punches = true;
  bool motion_slow = true;
  bool motion_lists = true;
  MotionStrength motion_strength = MotionStrength::Normal;
  std::string corner_side = default_corner_side();
  bool clips_thinking = true;
  bool clips_hook_first = false;
  std::uint64_t clips_run_cap = 600;
  std::uint64_t clips_daily_cap = 3000;
  std::uint64_t monthly_allowance_tokens = 10000;
  std::optional<std::uint64_t> clips_run_cap_tokens;  // read and held, never written
  std::optional<std::uint64_t> clips_daily_cap_tokens;
  std::optional<std::uint64_t> captions_regen_tokens_per_min;
  bool smooth_display = true;
  std::map<std::string, bool> features;  // a feature that is absent counts as on
  std::vector<TextStyle> text_styles;
  friend bool operator==(const Settings&, const Settings&) = default;
};

// A feature switch of `features`; absent counts as on.
bool feature_on(const Settings& settings, std::string_view feature);

// -- Stored settings

// The settings stored under "settings" (none: no row): retired keys
// ("forced_alignment", "corner_source", "corner_folder",
// "broll_credits_file") are dropped before reading; text that does not parse
// or does not read gives `Settings{}`; then the one-time corrections of
// bring_forward apply. Nothing is written back.
Settings from_stored(std::optional<std::string_view> text);
// The one-time corrections of a record read from an older version: the
// voice-over tail (marker 0), the pacing presets "tight" and "punchy"
// (markers 0 and 1) and the old file-name template (marker 0).
void bring_forward(Settings& settings);
// The compact text that is stored; refuses a custom pause cap outside
// 40–2000 ms with "custom pause cap must be 40–2000 ms".
std::expected<std::string, std::string> stored_text(const Settings& settings);

// -- Changes of the settings

// What a change of the settings is checked against, whoever makes it: the
// settings panel or a row pulled from another machine.
struct EditChecks {
  // Whether an id names a caption style of the built-in catalogue; none: no
  // catalogue to ask, every id counts.
  std::function<bool(std::string_view)> is_caption_style;
  // The cloud recogniser's check of the key terms (its refusal message);
  // none: not checked.
  std::function<std::optional<std::string>(const std::vector<std::string>&)> check_keyterms;
};

// Normalises every field a change may have set badly: colour texts, the
// choice texts, caption spacing and line height, saved caption and text
// styles, the feedback address, voice-over thresholds, favourites and
// ducking. Never fails.
void normalize_edit(Settings& settings, const EditChecks& checks);
// The file-name template and the key terms; the refusal's message.
std::expected<void, std::string> check_edit(const Settings& settings, const EditChecks& checks);
// A change made through the settings panel: `features` and `llm_model` kept
// from the stored record, the markers raised, then normalize_edit and
// check_edit.
std::expected<Settings, std::string> prepare_edit(Settings changed, const Settings& stored,
                                                  const EditChecks& checks);

// A colour text "#" and six hexadecimal digits.
bool is_hex_colour(std::string_view text);
// A box colour as it is kept: trimmed and in upper case when it is a colour
// text, else the default box colour.
std::string box_colour_or_default(std::string_view text);

// -- Video options

struct VideoOptions {
  bool captions = true;
  std::string caption_style = default_caption_style();
  std::string caption_box_color = default_caption_box_color();
  std::map<std::string, std::string> caption_accents;
  std::uint32_t caption_size_pct = 100;
  std::int32_t caption_nudge_pct = 0;
  std::string caption_hook_then = default_hook_then();
  bool caption_echo = true;
  double caption_letter_em = 0.0;
  std::optional<double> caption_line_height;
  bool caption_digits = true;
  bool caption_digits_set = true;  // caption_digits is this video's own choice
  std::string explainer_accent = default_explainer_accent();
  bool sounds = true;
  bool sounds_by_hand = false;  // the user switched `sounds` for this video
  std::int32_t sounds_level_db = -18;
  bool music = true;
  std::int32_t music_level_db = -1;
  bool music_level_v2 = true;  // music_level_db is on scale 2
  bool music_level_v3 = true;  // music_level_db is on scale 3
  std::optional<double> explainer_pic_dy;
  bool motion_graphics = false;
  bool motion_logo_intro = false;
  bool motion_logo_watermark = false;
  bool motion_logo_end = false;
  std::string motion_accent;
  bool audio_balance = true;
  bool voice_cleanup = false;
  CleanupStrength voice_cleanup_strength = CleanupStrength::Normal;
  std::int32_t audio_duck_db = 10;
  std::uint32_t motion_amount_pct = 130;
  bool motion_push_in = true;
  bool motion_punches = true;
  bool motion_slow = true;
  bool motion_lists = true;
  std::optional<MotionStrength> motion_strength = MotionStrength::Normal;
  std::uint32_t motion_amount_v = 1;  // motion_amount_pct is on the current scale
  std::vector<ExportKind> export_kinds = default_kinds();
  std::uint16_t social_crop_permille = 500;
  Aspect aspect = Aspect::Portrait9x16;
  std::optional<std::uint16_t> crop_y_permille;
  bool export_keep_hdr = false;
  std::string corner_side = default_corner_side();
  std::string start_style = "none";  // "none", "reel", "corner", "explainer" or a look id
  bool start_keyframes = true;
  std::optional<std::string> logo;  // a file path
  friend bool operator==(const VideoOptions&, const VideoOptions&) = default;
};

// The options a video gets from the settings: the 37 shared fields copied,
// the others set to their new-video values.
VideoOptions of(const Settings& settings);
// The settings that apply to a video: the shared fields replaced by the
// options' (no motion strength: Normal).
Settings over(const VideoOptions& options, Settings settings);

// The zoom amount that goes with a motion strength: subtle 115, normal 130,
// punchy 140, none 130.
std::uint32_t amount_for(std::optional<MotionStrength> strength);

// A job's stored options after reading: a missing strength becomes
// `unset_strength` (the caller's: subtle for a job that is done or was
// exported, else normal), and an amount of an older scale is brought
// forward. Returns whether the record changed and must be written back.
bool correct_job_options(VideoOptions& options, MotionStrength unset_strength);

// The stored new-video defaults, after their corrections.
struct StoredDefaults {
  VideoOptions options;
  bool write_back = false;  // a correction applied; store the record again
};
// The row "new_video_defaults" as a parsed value (none: no row, empty text
// or text that is not JSON).
std::optional<vx_core::json::Value> defaults_row(std::optional<std::string_view> text);
// The new-video defaults when no row is stored: `of` the default settings,
// with the loaded settings' `caption_style_new` when it names a catalogue
// style.
VideoOptions fresh_defaults(const Settings& loaded, const EditChecks& checks);
// Reads a stored row and applies its corrections (a missing "caption_digits"
// reads true; the music level is brought to scale 3; the zoom amount to the
// current scale). Fails with "New video defaults: " and the reader's message.
std::expected<StoredDefaults, std::string> read_defaults_row(const vx_core::json::Value& row);

// New-video defaults given by the user: markers set, the amount following a
// changed strength (when it is still the old strength's own amount), the start style checked
// ("unknown style " and the value) and the box colour normalised. `is_look` tells a look id.
std::expected<VideoOptions, std::string> prepare_new_defaults(
    VideoOptions given, const VideoOptions& current,
    const std::function<bool(std::string_view)>& is_look);

// A video's options after the settings were changed for it: `of` the saved
// settings, keeping the video's start style, start keyframes and logo, and
// noting the user's own choices of sounds and digits; the amount follows a
// changed strength as in prepare_new_defaults.
VideoOptions options_after_change(const Settings& saved, const VideoOptions& old);

}  // namespace vx_app::settings
