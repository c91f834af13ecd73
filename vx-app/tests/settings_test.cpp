// The settings record and its companions from every side: value trees (the
// stored row once parsed, the interface's argument), the stored text, the
// value tree sent back, and the corrections made on loading.

#include <gtest/gtest.h>

#include "../../vx-jobs/tests/record_support.hpp"
#include "vx_app/settings/settings_json.hpp"

namespace settings_test {

using namespace vx_app::settings;
using recs::err;
using recs::ok;

const std::string kMin = R"("pacing":{"preset":"natural","custom_ms":300},"local_only":false)";

std::string with(std::string_view extra) {
  return "{" + kMin + (extra.empty() ? "" : ",") + std::string(extra) + "}";
}

std::size_t key_count(const std::string& object_text) {
  auto v = recs::tree(object_text);
  return v.is_object() ? v.as_object().size() : 0;
}

TEST(Settings, ReadsFromValueTrees) {
  Settings s = ok<Settings>(with(""));
  EXPECT_EQ(s.pacing, (Pacing{PacingPreset::Natural, 300}));
  EXPECT_EQ(s.export_kinds, std::vector<ExportKind>{ExportKind::Social});
  EXPECT_EQ(s.aspect, Aspect::Portrait9x16);
  EXPECT_EQ(s.music_level_db, -1);
  EXPECT_EQ(s.monthly_allowance_tokens, 10000u);
  EXPECT_EQ(s.caption_box_color, "#6B10DC");
  EXPECT_EQ(s.caption_favorites, (std::vector<std::string>{"tolvy", "highlight"}));
  // Absent markers read 0, unlike the new record's.
  EXPECT_EQ(s.name_template_v, 0u);
  EXPECT_EQ(s.pacing_v, 0u);
  EXPECT_EQ(s.voiceover_tail_v, 0u);
  EXPECT_EQ(Settings{}.pacing, (Pacing{PacingPreset::Tight, 220}));
  EXPECT_EQ(Settings{}.pacing_v, 2u);

  EXPECT_TRUE(ok<Settings>(with(R"("export_kinds":[])")).export_kinds.empty());
  EXPECT_FALSE(ok<Settings>(with(R"("theme":null)")).theme);
  EXPECT_EQ(*ok<Settings>(with(R"("theme":{"mode":"dark"})")).theme,
            recs::tree(R"({"mode":"dark"})"));
  EXPECT_FALSE(ok<Settings>(with(R"("crop_y_permille":null)")).crop_y_permille);
  EXPECT_EQ(*ok<Settings>(with(R"("caption_line_height":2)")).caption_line_height, 2.0);
  EXPECT_EQ(ok<Settings>(with(R"("caption_nudge_pct":-3)")).caption_nudge_pct, -3);
  EXPECT_EQ(ok<Settings>(with(R"("voiceover_sensitivity":{"high":null})")).voiceover_sensitivity,
            Sensitivity::High);
  EXPECT_EQ(ok<Settings>(with(R"("clips_run_cap_tokens":5)")).clips_run_cap_tokens, 5u);
  EXPECT_EQ(ok<Settings>(with(R"("export_dir":"")")).export_dir, "");
  EXPECT_EQ(ok<Settings>(R"({"pacing":{"preset":"my_style","custom_ms":300},"local_only":true})")
                .pacing.preset,
            PacingPreset::Natural);

  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"{}", "missing field `pacing`"},
      {R"({"pacing":{"preset":"tight","custom_ms":20}})", "missing field `local_only`"},
      {with(R"("Pacing":1)"),
       "unknown field `Pacing`, expected one of `pacing`, `local_only`, "
       "`theme`, `export_dir`, `export_kinds`, `social_crop_permille`, "
       "`aspect`, `crop_y_permille`, `export_keep_hdr`, "
       "`export_editor_captions`, `export_capcut_editable_captions`, "
       "`llm_model`, `corpus_dir`, `name_template`, `name_template_v`, "
       "`pacing_v`, `keyterms`, `trim_opening_okay`, `captions`, "
       "`caption_style`, `caption_accents`, `caption_size_pct`, "
       "`caption_nudge_pct`, `caption_hook_then`, `caption_echo`, "
       "`caption_letter_em`, `caption_digits`, `caption_line_height`, "
       "`caption_saved`, `voiceover_device`, `voiceover_preroll_ms`, "
       "`voiceover_silence_ms`, `voiceover_tail_ms`, `voiceover_tail_v`, "
       "`voiceover_talk_only`, `voiceover_sensitivity`, "
       "`caption_style_new`, `feedback_address`, `your_name`, `handle`, "
       "`caption_favorites`, `sound_favorites`, `broll_favorites`, "
       "`animate_favorites`, `transition_favorites`, `rail_order`, "
       "`font_favorites`, `drop_choice`, `explainer_accent`, "
       "`caption_box_color`, `sounds`, `sounds_level_db`, `music`, "
       "`music_level_db`, `music_loop`, `motion_graphics`, "
       "`motion_logo_intro`, `motion_logo_watermark`, `motion_logo_end`, "
       "`motion_accent`, `audio_balance`, `voice_cleanup`, "
       "`voice_cleanup_strength`, `audio_duck_db`, `motion_amount_pct`, "
       "`motion_push_in`, `motion_punches`, `motion_slow`, "
       "`motion_lists`, `motion_strength`, `corner_side`, "
       "`clips_thinking`, `clips_hook_first`, `clips_run_cap`, "
       "`clips_daily_cap`, `monthly_allowance_tokens`, "
       "`clips_run_cap_tokens`, `clips_daily_cap_tokens`, "
       "`captions_regen_tokens_per_min`, `smooth_display`, `features`, "
       "`text_styles`"},
      {with(R"("social_crop_permille":1.0)"), "invalid type: floating point `1.0`, expected u16"},
      {with(R"("social_crop_permille":70000)"), "invalid value: integer `70000`, expected u16"},
      {with(R"("social_crop_permille":-1)"), "invalid value: integer `-1`, expected u16"},
      {with(R"("crop_y_permille":70000)"), "invalid value: integer `70000`, expected u16"},
      {with(R"("caption_size_pct":-3)"), "invalid value: integer `-3`, expected u32"},
      {with(R"("caption_letter_em":null)"), "invalid type: null, expected f64"},
      {with(R"("features":{"photos":1})"), "invalid type: integer `1`, expected a boolean"},
      {with(R"("clips_run_cap_tokens":-5)"), "invalid value: integer `-5`, expected u64"},
      {with(R"("aspect":"16:9")"),
       "unknown variant `16:9`, expected one of `9:16`, `4:5`, `1:1`, `4:3`"},
      {with(R"("export_kinds":["ProRes"])"),
       "unknown variant `ProRes`, expected one of `prores`, `source_codec`, `smart`, `social`, "
       "`social_hevc`, `fcpxml`, `fcpxml113`, `premiere_xml`, `resolve_xml`, `otio`, `edl`, "
       "`capcut`"},
      {with(R"("export_kinds":"social")"), "invalid type: string \"social\", expected a sequence"},
      {with(R"("caption_accents":[])"), "invalid type: sequence, expected a map"},
      {with(R"("voice_cleanup_strength":{})"),
       "invalid value: map, expected map with a single key"},
      {R"({"pacing":{"preset":"slow","custom_ms":1},"local_only":false})",
       "unknown variant `slow`, expected one of `tight`, `punchy`, `my_style`, `natural`, "
       "`relaxed`, `custom`"},
      {R"({"pacing":{"preset":"custom"},"local_only":false})", "missing field `custom_ms`"},
      {with(R"("text_styles":[{"id":"a"}])"), "missing field `name`"},
      {"[]", "invalid length 0, expected struct Settings with 82 elements"},
      {R"([{"preset":"tight","custom_ms":20}])",
       "invalid length 1, expected struct Settings with 82 elements"},
      {R"("settings")", "invalid type: string \"settings\", expected struct Settings"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<Settings>(c.text), c.want) << c.text;
}

TEST(Settings, ArrayFormFollowsDeclarationOrder) {
  // The written object's values in declaration order read like the object;
  // 83 values are too many; two values leave the rest absent.
  Settings s = ok<Settings>(with(R"("features":{"photos":false},"keyterms":["a"])"));
  auto tree = recs::tree(recs::compact(s));
  std::string array = "[";
  for (const auto& field : vx_core::record::kind_of<Settings>().record->fields) {
    if (array.size() > 1) array += ",";
    const auto* v = tree.find(field.key);
    array += v ? vx_core::json::write(*v, vx_core::record::Layout::Compact) : "null";
  }
  array += "]";
  EXPECT_EQ(ok<Settings>(array), s);
  EXPECT_EQ(err<Settings>(array.substr(0, array.size() - 1) + ",1]"),
            "invalid length 83, expected fewer elements in array");
  EXPECT_EQ(ok<Settings>(R"([{"preset":"tight","custom_ms":20},true])"),
            ok<Settings>(R"({"pacing":{"preset":"tight","custom_ms":20},"local_only":true})"));
}

TEST(Settings, Writers) {
  Settings s =
      ok<Settings>(with(R"("theme":"dark","clips_run_cap_tokens":5,"caption_letter_em":1)"));
  auto text = recs::compact(s);
  EXPECT_EQ(key_count(text), 77u);
  for (auto gone : {"\"theme\"", "clips_run_cap_tokens", "clips_daily_cap_tokens",
                    "captions_regen_tokens_per_min", "\"features\""})
    EXPECT_EQ(text.find(gone), std::string::npos) << gone;
  EXPECT_NE(text.find(R"("caption_letter_em":1.0,)"), std::string::npos);
  EXPECT_NE(text.find(R"("export_dir":null,)"), std::string::npos);
  EXPECT_TRUE(text.starts_with(
      R"({"pacing":{"preset":"natural","custom_ms":300},"local_only":false,"export_dir":null,)"));
  s.features["photos"] = false;
  EXPECT_EQ(key_count(recs::compact(s)), 78u);
  // The value tree has the same keys, in byte order.
  auto value = recs::tree_text(s);
  EXPECT_TRUE(value.starts_with(R"({"animate_favorites":[],"aspect":"9:16",)")) << value;
  EXPECT_EQ(key_count(value), 78u);
  // Read back, the held-only keys are gone and everything else is equal.
  Settings back = ok<Settings>(text);
  s.theme.reset();
  s.clips_run_cap_tokens.reset();
  s.features.clear();
  EXPECT_EQ(back, s);
}

TEST(Settings, StoredTextGolden) {
  Settings s;
  s.local_only = true;
  s.export_dir = "/Users/ana/Movies";
  s.export_kinds = {ExportKind::Prores, ExportKind::Fcpxml113};
  s.caption_line_height = 1.25;
  s.caption_accents["tolvy"] = "#FF0000";
  s.caption_saved.push_back(SavedCaptionStyle{"saved-1", "Bold", "tolvy", "#6B10DC", std::nullopt,
                                              110, -2, 0.05, std::nullopt, "dynamic_minimal",
                                              true});
  s.text_styles.push_back({"t1", "Title", "zad1:{}"});
  s.features["photos"] = false;
  s.motion_strength = MotionStrength::Punchy;
  auto text = stored_text(s);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text + "\n", recs::read_file(recs::golden("settings.json")));
  EXPECT_EQ(from_stored(*text), s);
}

TEST(Settings, StoredRowLoadsWithCorrections) {
  // No row, text that is not JSON, a key this version does not know, a
  // missing required key: the new record.
  EXPECT_EQ(from_stored(std::nullopt), Settings{});
  EXPECT_EQ(from_stored("{not json"), Settings{});
  EXPECT_EQ(from_stored(with(R"("colour_mode":1)")), Settings{});
  EXPECT_EQ(from_stored(R"({"local_only":true})"), Settings{});
  // The retired keys are dropped before reading.
  Settings retired = from_stored(with(R"("forced_alignment":true,"corner_source":"x")"));
  EXPECT_EQ(retired.pacing, (Pacing{PacingPreset::Natural, 300}));
  // Only the two required keys: every marker is 0, so all corrections run.
  Settings old = from_stored(
      R"({"pacing":{"preset":"punchy","custom_ms":40},"local_only":false,"voiceover_tail_ms":300})");
  EXPECT_EQ(old.pacing, (Pacing{PacingPreset::Natural, 220}));
  EXPECT_EQ(old.voiceover_tail_ms, 80u);
  EXPECT_EQ(old.pacing_v, 2u);
  EXPECT_EQ(old.voiceover_tail_v, 1u);
  EXPECT_EQ(old.name_template_v, 1u);
  struct Case {
    std::string extra;
    PacingPreset preset_in;
    PacingPreset preset_out;
  } pacing[] = {
      {R"("pacing_v":0)", PacingPreset::Tight, PacingPreset::Natural},
      {R"("pacing_v":1)", PacingPreset::Tight, PacingPreset::Tight},
      {R"("pacing_v":1)", PacingPreset::Punchy, PacingPreset::Natural},
      {R"("pacing_v":2)", PacingPreset::Punchy, PacingPreset::Punchy},
      {R"("pacing_v":0)", PacingPreset::Relaxed, PacingPreset::Relaxed},
  };
  for (const auto& c : pacing) {
    Settings s;
    s.pacing.preset = c.preset_in;
    auto text = *stored_text(s);
    text.replace(text.find("\"pacing_v\":2"), 12, c.extra);
    EXPECT_EQ(from_stored(text).pacing.preset, c.preset_out) << c.extra;
  }
  auto named = [](std::uint32_t v) {
    Settings s;
    s.name_template = "{name}.vantrel.{mode}";
    s.name_template_v = v;
    return from_stored(*stored_text(s)).name_template;
  };
  EXPECT_EQ(named(0), "{title}");
  EXPECT_EQ(named(1), "{name}.vantrel.{mode}");
}

TEST(Settings, SaveChecksTheCustomPauseCap) {
  for (auto [ms, good] : {std::pair{39u, false}, {40u, true}, {2000u, true}, {2001u, false}}) {
    Settings s;
    s.pacing = {PacingPreset::Custom, ms};
    auto text = stored_text(s);
    EXPECT_EQ(text.has_value(), good) << ms;
    if (!text) {
      EXPECT_EQ(text.error(),
                "custom pause cap must be 40\xE2\x80\x93"
                "2000 ms");
    }
  }
}

TEST(Pacing, ReadsWritesAndCaps) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"preset":"tight"})", "missing field `custom_ms`"},
      {"{}", "missing field `preset`"},
      {R"({"preset":"tight","custom_ms":20,"speed":1})",
       "unknown field `speed`, expected `preset` or `custom_ms`"},
      {R"(["relaxed"])", "invalid length 1, expected struct Pacing with 2 elements"},
      {R"(["relaxed",250,1])", "invalid length 3, expected fewer elements in array"},
      {R"({"preset":"tight","custom_ms":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"preset":"tight","custom_ms":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"preset":"tight","custom_ms":40.5})",
       "invalid type: floating point `40.5`, expected u32"},
      {R"({"preset":1,"custom_ms":40})", "invalid type: integer `1`, expected string or map"},
      {"true", "invalid type: boolean `true`, expected struct Pacing"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<Pacing>(c.text), c.want) << c.text;
  EXPECT_EQ(ok<Pacing>(R"(["relaxed",250])"), (Pacing{PacingPreset::Relaxed, 250}));
  EXPECT_EQ(ok<Pacing>(R"({"preset":{"punchy":null},"custom_ms":40})").preset,
            PacingPreset::Punchy);
  auto my = ok<Pacing>(R"({"preset":"my_style","custom_ms":0})");
  EXPECT_EQ(recs::compact(my), R"({"preset":"natural","custom_ms":0})");
  EXPECT_EQ(pause_cap_ms(ok<Pacing>(R"({"preset":"natural","custom_ms":300})")), 220u);
  EXPECT_EQ(pause_cap_ms({PacingPreset::Custom, 90}), 90u);
  EXPECT_EQ(pause_cap_ms({PacingPreset::Tight, 90}), 20u);
}

TEST(SavedStyles, ReadAndWrite) {
  SavedCaptionStyle fresh;
  EXPECT_EQ(ok<SavedCaptionStyle>("{}"), fresh);
  EXPECT_EQ(ok<SavedCaptionStyle>("[]"), fresh);
  EXPECT_EQ(ok<SavedCaptionStyle>(R"(["saved-1"])").id, "saved-1");
  auto bold = ok<SavedCaptionStyle>(R"({"name":"Bold","misspelt":3})");
  EXPECT_EQ(bold.name, "Bold");
  EXPECT_EQ(bold.style, "tolvy");
  EXPECT_EQ(bold.box_color, "#6B10DC");
  EXPECT_EQ(bold.size_pct, 100u);
  EXPECT_EQ(ok<SavedCaptionStyle>(R"({"nudge_pct":-5})").nudge_pct, -5);
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"size_pct":-5})", "invalid value: integer `-5`, expected u32"},
      {R"({"size_pct":100.0})", "invalid type: floating point `100.0`, expected u32"},
      {R"({"accent":5})", "invalid type: integer `5`, expected a string"},
      {R"({"letter_em":"x"})", "invalid type: string \"x\", expected f64"},
      {R"(["a","b","c","#000000",null,1,2,0.5,null,"h",true,9])",
       "invalid length 12, expected fewer elements in array"},
      {"7", "invalid type: integer `7`, expected struct SavedCaptionStyle"},
  };
  for (const auto& c : cases) EXPECT_EQ(err<SavedCaptionStyle>(c.text), c.want) << c.text;

  auto style = ok<SavedCaptionStyle>(R"({"id":"saved-1","letter_em":1,"nudge_pct":-2})");
  EXPECT_EQ(recs::compact(style),
            R"({"id":"saved-1","name":"","style":"tolvy","box_color":"#6B10DC","accent":null,)"
            R"("size_pct":100,"nudge_pct":-2,"letter_em":1.0,"line_height":null,)"
            R"("hook_then":"dynamic_minimal","echo":true})");
  EXPECT_EQ(recs::tree_text(style),
            R"({"accent":null,"box_color":"#6B10DC","echo":true,"hook_then":"dynamic_minimal",)"
            R"("id":"saved-1","letter_em":1.0,"line_height":null,"name":"","nudge_pct":-2,)"
            R"("size_pct":100,"style":"tolvy"})");

  EXPECT_EQ(err<TextStyle>(R"({"id":"t"})"), "missing field `name`");
  EXPECT_EQ(err<TextStyle>(R"(["a","b"])"),
            "invalid length 2, expected struct TextStyle with 3 elements");
  EXPECT_EQ(err<TextStyle>(R"(["a","b","c","d"])"),
            "invalid length 4, expected fewer elements in array");
  EXPECT_EQ(ok<TextStyle>(R"({"id":"t","name":"T","style":"zad1:{}","x":1})"),
            (TextStyle{"t", "T", "zad1:{}"}));
  EXPECT_EQ(recs::compact(TextStyle{"t", "T", "s"}), R"({"id":"t","name":"T","style":"s"})");
}

TEST(SavedStyles, CaptureAndApply) {
  Settings s;
  s.caption_style = "highlight";
  s.caption_accents = {{"highlight", "#00FF00"}, {"tolvy", "#0000FF"}};
  s.caption_size_pct = 120;
  s.caption_line_height = 1.1;
  auto saved = SavedCaptionStyle::of(s, "saved-7", "  " + std::string(80, 'n') + " ");
  EXPECT_EQ(saved.name, std::string(60, 'n'));
  EXPECT_EQ(saved.style, "highlight");
  EXPECT_EQ(saved.accent, "#00FF00");
  EXPECT_EQ(saved.line_height, 1.1);

  VideoOptions o;
  o.caption_accents = {{"highlight", "#111111"}, {"tolvy", "#222222"}};
  saved.apply(o);
  EXPECT_EQ(o.caption_style, "highlight");
  EXPECT_EQ(o.caption_size_pct, 120u);
  EXPECT_EQ(o.caption_accents.at("highlight"), "#00FF00");
  saved.accent.reset();
  saved.apply(o);
  EXPECT_FALSE(o.caption_accents.count("highlight"));
  EXPECT_EQ(o.caption_accents.at("tolvy"), "#222222");
}

}  // namespace settings_test
