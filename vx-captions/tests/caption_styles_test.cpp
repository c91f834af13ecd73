// The caption style catalogue and its preset looks, read from TOML and
// written for the interface, the keyword toggles, the text animations and the
// layout steps.

#include <gtest/gtest.h>

#include <set>

#include "record_support.hpp"
#include "vx_core/record.hpp"
#include "vx_core/record_toml.hpp"
#include "vx_captions/captions_json.hpp"
#include "vx_captions/text_anim_json.hpp"

namespace caption_styles_test {

using namespace vx_jobs::captions;
namespace presets = vx_jobs::caption_presets;
namespace fs = std::filesystem;

template <class T>
std::string toml_outcome(std::string_view text) {
  auto r = vx_core::record::from_toml<T>(text);
  return r ? "ok" : r.error().message;
}

TEST(CaptionCatalogue, BuiltInStyles) {
  const auto all = styles();
  ASSERT_EQ(all.size(), 41u);
  EXPECT_EQ(default_style_id(), "tolvy");
  EXPECT_EQ(all.front().id, "tolvy");
  std::set<std::string> ids;
  for (const auto& s : all) ids.insert(s.id);
  EXPECT_EQ(ids.size(), 41u);

  const CaptionStyle pop = style("tolvy");
  EXPECT_EQ(pop.name, "Pop Up");
  EXPECT_EQ(pop.shadow_angle_deg, 45.0);
  EXPECT_EQ(pop.burn_font_file, "Montserrat-Bold.ttf");
  EXPECT_EQ(pop.burn_word7_px_at_100, 312.0);
  EXPECT_FALSE(pop.preset);
  EXPECT_EQ(style("no such style").name, "Pop Up");
  EXPECT_EQ(style("kestrav_classic").name, "Gold Word");

  const CaptionStyle hl = style("highlight");
  ASSERT_TRUE(hl.highlight);
  EXPECT_EQ(hl.highlight->target_words, 4u);
  EXPECT_EQ(hl.highlight->box_color, "#6B10DC");
  EXPECT_EQ(hl.highlight->capcut_em_px_per_size, 4.37);

  const CaptionStyle karaoke = style("karaoke_line");
  EXPECT_EQ(karaoke.words_per_caption, 0u);
  EXPECT_EQ(karaoke.y, 0.0);
  EXPECT_EQ(karaoke.color, "");
  EXPECT_FALSE(karaoke.uppercase);
  EXPECT_EQ(karaoke.gap_hide_ms, 400u);
  ASSERT_TRUE(karaoke.preset);
  EXPECT_EQ(karaoke.preset->upcoming.alpha, 0.35);
  EXPECT_EQ(karaoke.own_line_height, 1.2);  // groups of two lines

  const CaptionStyle slam = style("grello");
  ASSERT_TRUE(slam.preset && slam.preset->shadow && slam.preset->keyword);
  EXPECT_EQ(slam.preset->shadow->x, 5.0);
  EXPECT_EQ(slam.preset->entry.scale,
            (std::vector<presets::Keyframe>{{0, 1.35}, {140, 0.94}, {220, 1.0}}));
  ASSERT_TRUE(slam.preset->accent);
  EXPECT_EQ(slam.preset->accent->swatches.size(), 4u);
  EXPECT_EQ(style("chat_bubbles").preset->container->radius, 30.0);
  EXPECT_EQ(style("two_tone").preset->hint, "Works best under 30 seconds.");
  EXPECT_EQ(style("phrase_pill").own_line_height, std::nullopt);  // one line

  // Every preset look: upper case exactly when its preset says so.
  int presets_seen = 0;
  for (const auto& s : all) {
    if (!s.preset) continue;
    ++presets_seen;
    EXPECT_EQ(s.uppercase, s.preset->case_ == presets::Case::Upper) << s.id;
    EXPECT_FALSE(s.preset->description.empty()) << s.id;
  }
  EXPECT_EQ(presets_seen, 39);
}

// Every style of the catalogue, as the picker lists them: name, the keys every
// preset sets, and the colour choice it offers ("label|target|default|custom
// or fixed|swatch names").
TEST(CaptionCatalogue, EveryStyleInOrder) {
  struct Row {
    std::string_view id, name;
    bool uppercase;
    std::string_view category;
    std::uint64_t fewest, most, max_lines;
    std::string_view reveal, case_, font;
    double size, pitch, band, max_width;
    std::string_view fill, accent;
  };
  const Row rows[] = {
      {"tolvy", "Pop Up", true, "", 0, 0, 0, "", "", "", 0, 0, 0, 0, "", ""},
      {"highlight", "Highlight", true, "", 0, 0, 0, "", "", "", 0, 0, 0, 0, "", ""},
      {"karaoke_line", "Karaoke Line", false, "Core", 4, 6, 2, "full", "as_is", "Poppins-Bold",
       0.07, 1.2, 0.1, 0.8, "#FFFFFF", ""},
      {"active_word_box", "Active Word Box", true, "Core", 3, 3, 2, "full", "upper",
       "Montserrat-ExtraBold", 0.07, 1.2, 0.1, 0.8, "#FFFFFF",
       "Box color|box|#FF3D7F|custom|Pink/Violet/Red/Orange/Green/Blue"},
      {"text_behind", "Text Behind Subject", true, "Core", 1, 1, 1, "full", "upper", "Anton", 0.07,
       1.2, 0.3, 0.9, "#FFFFFF", ""},
      {"grello", "Bold Slam", true, "Core", 2, 2, 2, "progressive", "upper", "Bangers", 0.07, 1.2,
       0.1, 0.8, "#FFFFFF", "Keyword color|keyword|#3DF06B|custom|Green/Yellow/Red/Cyan"},
      {"serif_emphasis", "Serif Emphasis", true, "Core", 3, 3, 2, "progressive", "upper",
       "Montserrat-ExtraBold", 0.07, 1.2, 0.1, 0.8, "#FFFFFF", ""},
      {"clean_sentence", "Clean Sentence", false, "Core", 1, 7, 2, "full", "as_is",
       "Poppins-Medium", 0.07, 1.2, 0.14, 0.8, "#FAFAF7", ""},
      {"dynamic_minimal", "Dynamic Minimal", true, "Rising", 3, 3, 2, "progressive", "upper",
       "Montserrat-Black", 0.07, 1.2, 0.1, 0.8, "#FFFFFF", ""},
      {"phrase_pill", "Phrase Pill", false, "Rising", 3, 4, 1, "progressive", "as_is",
       "Poppins-Bold", 0.07, 1.2, 0.1, 0.8, "#000000",
       "Pill color|pill|#FFFFFF|custom|White/Black"},
      {"weight_shift", "Weight Shift", false, "Rising", 4, 4, 2, "full", "lower",
       "Montserrat-ExtraBold", 0.07, 1.2, 0.1, 0.8, "#FFFFFF", ""},
      {"quiet_serif", "Quiet Serif", false, "Rising", 1, 5, 1, "full", "lower", "DMSerifDisplay",
       0.07, 1.2, 0.1, 0.8, "#F5D76E", "Color|fill|#F5D76E|fixed|Butter/White"},
      {"kestrav_classic", "Gold Word", true, "Legacy", 3, 3, 2, "full", "upper", "Montserrat-Black",
       0.07, 1.2, 0.1, 0.8, "#FFFFFF", "Active color|active|#F7C204|custom|Yellow/Green/Red/Cyan"},
      {"ink_shift", "Ink Shift", false, "Niche", 3, 4, 2, "full", "as_is", "Poppins-SemiBold", 0.07,
       1.2, 0.1, 0.8, "#111111", ""},
      {"typewriter", "Typewriter", false, "Niche", 1, 6, 3, "progressive", "as_is",
       "JetBrainsMono-Bold", 0.07, 1.2, 0.14, 0.8, "#FFFFFF", ""},
      {"two_tone", "Two-Tone Switch", true, "Niche", 2, 2, 2, "progressive", "upper",
       "ArchivoBlack", 0.07, 1.2, 0.1, 0.8, "#FFFFFF",
       "Second color|alternate|#FFD300|custom|Yellow/Green/Pink/Cyan"},
      {"neon_glow", "Neon Glow", true, "Niche", 4, 4, 2, "full", "upper", "Montserrat-ExtraBold",
       0.07, 1.2, 0.1, 0.8, "#FFFFFF", "Glow color|glow|#FF4FA3|fixed|Pink/Cyan/Orange"},
      {"arcade", "Arcade", true, "Niche", 2, 2, 2, "progressive", "upper", "Anton", 0.07, 1.2, 0.1,
       0.8, "#FFFFFF", ""},
      {"reel_edit_captions", "Reel Edit captions", false, "Rising", 1, 3, 3, "progressive", "as_is",
       "Poppins-Bold", 0.034, 1.2, 0.22, 0.8, "#FFFFFF", ""},
      {"dim_to_bright", "Dim to Bright", false, "Rising", 2, 4, 2, "full", "lower", "Poppins-Bold",
       0.058, 1.25, 0.1, 0.8, "#FFFFFF", "Sticker color|keybox|#FFFFFF|custom|White/Yellow/Lime"},
      {"gradient_chip", "Gradient Chip", true, "Rising", 3, 5, 2, "full", "upper",
       "Montserrat-ExtraBold", 0.058, 1.2, 0.1, 0.8, "#FFFFFF", ""},
      {"label_tape", "Label Tape", true, "Rising", 2, 4, 1, "full", "upper", "ArchivoBlack", 0.05,
       1.2, 0.1, 0.8, "#111111", "Tape color|pill|#FFE14D|custom|Yellow/White/Pink"},
      {"label_tape_mono", "Label Tape Mono", true, "Rising", 2, 4, 1, "full", "upper",
       "JetBrainsMono-Bold", 0.045, 1.2, 0.1, 0.8, "#111111",
       "Strip color|pill|#FFFFFF|custom|White/Yellow"},
      {"chat_bubbles", "Chat Bubbles", false, "Rising", 2, 4, 1, "full", "as_is",
       "Poppins-SemiBold", 0.042, 1.2, 0.1, 0.78, "#FFFFFF",
       "Bubble color|pill|#1F8BFF|custom|Blue/Green/Gray"},
      {"editorial_serif", "Editorial Serif", false, "Rising", 3, 6, 2, "full", "as_is",
       "InstrumentSerif", 0.07, 1.12, 0.12, 0.8, "#FFFFFF", ""},
      {"chalk_hand", "Chalk Hand", false, "Rising", 2, 4, 2, "full", "lower", "Caveat-Bold", 0.07,
       1.1, 0.12, 0.8, "#FFFFFF", "Key word color|keyword|#FFD43B|custom|Yellow/Pink/Sky"},
      {"navy_pill", "Navy Pill", false, "Rising", 2, 4, 1, "full", "as_is", "InstrumentSerif",
       0.046, 1.2, 0.1, 0.78, "#FFFFFF", "Pill color|pill|#1E3F8C|custom|Navy/Black/Forest"},
      {"glass_chip", "Glass Chip", false, "Rising", 2, 3, 2, "full", "title", "Poppins-Medium",
       0.046, 1.2, 0.12, 0.78, "#FFFFFF", ""},
      {"neon_outline", "Neon Outline", true, "Rising", 1, 3, 2, "full", "upper", "Montserrat-Black",
       0.075, 1.15, 0.12, 0.8, "#FF4FA3", "Neon color|neon|#FF4FA3|custom|Pink/Cyan/Lime/Violet"},
      {"cascade", "Cascade", false, "Rising", 2, 4, 2, "progressive", "as_is",
       "Montserrat-ExtraBold", 0.045, 1.15, 0.12, 0.8, "#FFFFFF",
       "Key word color|keyword|#FFB020|custom|Amber/Gold/Coral"},
      {"underline", "Underline", true, "Rising", 3, 5, 2, "full", "upper", "Montserrat-ExtraBold",
       0.055, 1.3, 0.1, 0.8, "#FFFFFF", ""},
      {"tilted_stickers", "Tilted Stickers", true, "Rising", 1, 3, 2, "progressive", "upper",
       "Montserrat-BlackItalic", 0.06, 1.35, 0.14, 0.8, "#7CFF4F",
       "Sticker color|wordbox|#5B21D6|custom|Purple/Black/Pink"},
      {"marker", "Marker", true, "Rising", 2, 4, 2, "full", "upper", "PermanentMarker", 0.062, 1.15,
       0.12, 0.8, "#FFB38A", "Second color|alternate|#FF7AB8|custom|Pink/White/Yellow"},
      {"pill_chips", "Pill Chips", false, "Rising", 2, 4, 2, "progressive", "as_is", "Poppins-Bold",
       0.05, 1.55, 0.1, 0.6, "#FFFFFF", "Chip color|linebox|#E0244F|custom|Crimson/Black/Blue"},
      {"glass_pill", "Glass Pill", false, "Rising", 3, 5, 1, "full", "as_is", "Poppins-SemiBold",
       0.04, 1.2, 0.1, 0.8, "#1C1C1E", ""},
      {"emoji_pop", "Emoji Pop", true, "Rising", 2, 3, 2, "full", "upper", "Montserrat-Black", 0.06,
       1.15, 0.12, 0.8, "#FFFFFF", ""},
      {"brand_chip", "Brand Chip", false, "Rising", 3, 5, 2, "full", "as_is", "Poppins-SemiBold",
       0.05, 1.3, 0.12, 0.8, "#FFFFFF",
       "Brand color|keybox|#2FBF8F|custom|Mint/Electric blue/Forest"},
      {"lens_label", "Lens Label", true, "Rising", 3, 5, 2, "full", "upper", "JetBrainsMono-Bold",
       0.036, 1.25, 0.1, 0.8, "#FFFFFF", ""},
      {"sticker_pill", "Sticker Pill", false, "Rising", 2, 4, 1, "full", "as_is",
       "Montserrat-BlackItalic", 0.04, 1.2, 0.1, 0.8, "#111111",
       "Pill color|pill|#FFFFFF|custom|White/Pink/Yellow"},
      {"hud_script", "HUD Script", false, "Rising", 2, 4, 3, "full", "as_is", "Poppins-Bold", 0.04,
       1.2, 0.18, 0.8, "#FFFFFF", "Script color|keyword|#38E8FF|custom|Cyan/Mint/Pink"},
      {"arch_sans", "Arch Sans", false, "Rising", 2, 4, 2, "full", "as_is", "Poppins-Medium", 0.042,
       1.25, 0.1, 0.8, "#FFFFFF", ""},

  };
  auto name_of = [](auto v) { return std::string(vx_core::record::name_of(v)); };
  const auto all = styles();
  ASSERT_EQ(all.size(), std::size(rows));
  for (std::size_t i = 0; i < all.size(); ++i) {
    const CaptionStyle& s = all[i];
    const Row& r = rows[i];
    EXPECT_EQ(s.id, r.id);
    EXPECT_EQ(s.name, r.name) << r.id;
    EXPECT_EQ(s.uppercase, r.uppercase) << r.id;
    if (r.category.empty()) {
      EXPECT_FALSE(s.preset) << r.id;
      continue;
    }
    ASSERT_TRUE(s.preset) << r.id;
    const presets::Preset& p = *s.preset;
    EXPECT_EQ(s.gap_hide_ms, 400u) << r.id;
    EXPECT_EQ(p.category, r.category) << r.id;
    EXPECT_EQ(p.words, std::pair(r.fewest, r.most)) << r.id;
    EXPECT_EQ(p.max_lines, r.max_lines) << r.id;
    EXPECT_EQ(name_of(p.reveal), r.reveal) << r.id;
    EXPECT_EQ(name_of(p.case_), r.case_) << r.id;
    EXPECT_EQ(p.font, r.font) << r.id;
    EXPECT_EQ(p.size, r.size) << r.id;
    EXPECT_EQ(p.pitch, r.pitch) << r.id;
    EXPECT_EQ(p.band, r.band) << r.id;
    EXPECT_EQ(p.max_width, r.max_width) << r.id;
    EXPECT_EQ(p.fill, r.fill) << r.id;
    std::string accent;
    if (p.accent) {
      accent = p.accent->label + "|" + p.accent->target + "|" + p.accent->default_ + "|" +
               (p.accent->custom ? "custom" : "fixed") + "|";
      for (std::size_t k = 0; k < p.accent->swatches.size(); ++k)
        accent += (k ? "/" : "") + p.accent->swatches[k].name;
    }
    EXPECT_EQ(accent, r.accent) << r.id;
  }
}

TEST(CaptionCatalogue, ReadingRules) {
  const std::string style_keys =
      "`id`, `name`, `words_per_caption`, `uppercase`, `color`, `y`, `word7_width`, "
      "`gap_hide_ms`, `shadow_color`, `shadow_alpha`, `shadow_angle_deg`, `shadow_distance`, "
      "`shadow_softness`, `pop_from`, `pop_peak`, `pop_ms`, `pop_peak_share`, `pop_fit`, "
      "`capcut_font`, `capcut_bold`, `capcut_font_size`, `capcut_scale`, "
      "`capcut_shadow_distance`, `capcut_shadow_smoothing`, `burn_font_family`, "
      "`burn_font_file`, `burn_word7_px_at_100`, `highlight`, `preset`";
  const std::string highlight =
      "min_words = 2\nmax_words = 9\nline_chars = 22\nmax_lines = 1\nmax_line_width = 0.86\n"
      "cap_px = 60.0\nline_pitch = 1.55\nbox_radius_px = 8\nbox_pad_x_px = 10\n"
      "box_pad_y_px = 10\ncapcut_font_id = \"1\"\ncapcut_font_path = \"p\"\n"
      "capcut_em_px_per_size = 4.37\n";
  struct Case {
    std::string text;
    std::string outcome;
  };
  const Case cases[] = {
      {"default = \"a\"\nstyle = []\n", "ok"},
      {"[[style]]\nid = \"a\"\n", "missing field `default`"},
      {"default = \"a\"\n", "missing field `style`"},
      {"default = \"a\"\n[[style]]\nfont = \"x\"\n",
       "unknown field `font`, expected one of " + style_keys},
      {"default = \"a\"\n[[style]]\nown_line_height = 1.2\n",
       "unknown field `own_line_height`, expected one of " + style_keys},
      {"default = \"a\"\n[[style]]\nwords_per_caption = 1.0\n",
       "invalid type: floating point `1.0`, expected u32"},
      {"default = \"a\"\n[[style]]\ngap_hide_ms = -1\n",
       "invalid value: integer `-1`, expected u32"},
      {"default = \"a\"\n[[style]]\n[style.highlight]\n" + highlight, "missing field `box_color`"},
      {"default = \"a\"\n[[style]]\n[style.highlight]\nbox_color = \"#000000\"\n" + highlight,
       "ok"},
      {"default = \"a\"\n[[style]]\n[style.preset]\nalign = \"centre\"\n",
       "unknown variant `centre`, expected `center` or `left`"},
      {"default = \"a\"\n[[style]]\n[style.preset]\ncase = \"Upper\"\n",
       "unknown variant `Upper`, expected one of `as_is`, `upper`, `lower`, `title`"},
      {"default = \"a\"\n[[style]]\n[style.preset]\ncase = { upper = {} }\n", "ok"},
      {"default = \"a\"\n[[style]]\n[style.preset]\naccent = { swatches = [{ color = \"#FFF\" }] "
       "}\n",
       "unknown field `color`, expected `name` or `hex`"},
  };
  for (const auto& c : cases) EXPECT_EQ(toml_outcome<StyleFile>(c.text), c.outcome) << c.text;

  auto file = vx_core::record::from_toml<StyleFile>(
      "default = \"a\"\n[[style]]\nid = \"a\"\n[[style]]\nid = \"a\"\nname = \"second\"\n"
      "[style.highlight]\nbox_color = \"#000000\"\n" +
      highlight);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->style.size(), 2u);
  EXPECT_EQ(file->style[1].highlight->target_words, 6u);
}

TEST(CaptionPresets, PresetKeysAreListed) {
  auto read = vx_core::record::from_toml<presets::Preset>("colour = 1\n");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message,
            "unknown field `colour`, expected one of `category`, `description`, `hint`, `words`, "
            "`max_lines`, `reveal`, `case`, `font`, `size`, `pitch`, `band`, `max_width`, "
            "`align`, `fill`, `stroke`, `stroke_color`, `shadow`, `glow`, `upcoming`, `active`, "
            "`spoken`, `entry`, `keyword`, `container`, `active_box`, `alternate`, `typewriter`, "
            "`behind`, `accent`, `key_line`, `key_per_group`, `echo`, `stack`, `hollow`, "
            "`word_tilts`, `line_tilts`, `last_line_tilt`, `word_box`, `line_box`, `emoji`");
  auto entry = vx_core::record::from_toml<presets::Entry>("alpha = [[0, 0.0], [160, 1.0]]\n");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->alpha, (std::vector<presets::Keyframe>{{0, 0.0}, {160, 1.0}}));
}

TEST(CaptionPresets, WrittenForTheInterface) {
  presets::Look look;
  look.alpha = 0.35;
  EXPECT_EQ(recs::tree_text(look),
            R"({"alpha":0.35,"color":null,"font":null,"glow":null,"scale":null})");

  presets::Preset bare;
  bare.words = {1, 4};
  auto tree = vx_core::json::to_value(bare);
  ASSERT_TRUE(tree && tree->is_object());
  EXPECT_EQ(tree->as_object().size(), 40u);
  EXPECT_EQ(
      recs::compact(bare).rfind(
          R"({"category":"","description":"","hint":"","words":[1,4],"max_lines":0,"reveal":"full","case":"as_is","font":"",)",
          0),
      0u);
  EXPECT_NE(recs::compact(bare).find(R"("shadow":null,"glow":null)"), std::string::npos);

  // The interface gets every catalogue key and the style's own line height.
  const std::string sent = recs::compact(SentStyle::of(style("highlight")));
  EXPECT_NE(sent.find(R"("preset":null,"own_line_height":null})"), std::string::npos) << sent;
  EXPECT_EQ(sent.rfind(R"({"id":"highlight","name":"Highlight",)", 0), 0u);
  // The whole catalogue as the style picker gets it, in catalogue order.
  std::vector<SentStyle> all;
  for (const auto& s : styles()) all.push_back(SentStyle::of(s));
  auto list = vx_core::json::to_json(all, vx_core::record::Layout::Compact);
  ASSERT_TRUE(list);
  auto parsed = vx_core::json::parse(*list);
  ASSERT_TRUE(parsed && parsed->is_array());
  EXPECT_EQ(parsed->as_array().size(), 41u);
  EXPECT_EQ(list->rfind(R"([{"id":"tolvy","name":"Pop Up","words_per_caption":1,)", 0), 0u);
  auto sent_tree = vx_core::json::to_value(SentStyle::of(style("karaoke_line")));
  ASSERT_TRUE(sent_tree);
  EXPECT_EQ(sent_tree->as_object().size(), 30u);

  PhraseBox phrase{0, 2, 0, 100, 80, 56, {{1500, {{0, 10, 50}, {1, 70, 40}, {2, 120, 30}}}}};
  EXPECT_EQ(
      recs::compact(phrase),
      R"({"first":0,"last":2,"start":0,"end":100,"em":80.0,"cap":56.0,"lines":[{"baseline":1500.0,"words":[{"cue":0,"x":10.0,"w":50.0},{"cue":1,"x":70.0,"w":40.0},{"cue":2,"x":120.0,"w":30.0}]}]})");

  presets::CaptionLayout layout;
  layout.frame = {1080, 1920};
  presets::Group group;
  group.line_rects = {{0, 1, 2, 3}};
  presets::PWord word;
  word.text = "hi";
  group.words = {word};
  layout.groups = {group};
  const std::string text = recs::compact(layout);
  EXPECT_NE(text.find(R"("hook":[],"hook_times":[])"), std::string::npos);
  EXPECT_NE(text.find(R"("rect":null)"), std::string::npos);
  EXPECT_NE(text.find(R"("line_rects":[[0.0,1.0,2.0,3.0]])"), std::string::npos);
  EXPECT_NE(text.find(R"("kw":false,"alt":null)"), std::string::npos);
  EXPECT_NE(text.find(R"("frame":[1080,1920])"), std::string::npos);
}

TEST(CaptionToggles, StoredAsSortedSets) {
  recs::TempDir dir;
  const fs::path review = dir.path() / "review";
  EXPECT_EQ(recs::ok<presets::Toggles>(R"({"on":[5,3,5]})").on, (std::set<std::uint32_t>{3, 5}));
  EXPECT_EQ(recs::err<presets::Toggles>(R"({"on":null})"),
            "invalid type: null, expected a sequence");

  ASSERT_TRUE(presets::toggle(review, 5, true, false));
  ASSERT_TRUE(presets::toggle(review, 3, true, false));
  ASSERT_TRUE(presets::toggle(review, 9, false, true));
  EXPECT_EQ(recs::read_file(presets::toggles_path(review)),
            recs::read_file(recs::golden("caption_keywords.json")));
  // Set back to its automatic state, a word leaves both sets.
  auto back = presets::toggle(review, 9, true, true);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->off, std::set<std::uint32_t>{});
  EXPECT_EQ(presets::load_toggles(review).on, (std::set<std::uint32_t>{3, 5}));
}

TEST(CaptionLayoutSteps, PlacesLinesAndWords) {
  const double widths[] = {100, 200};
  EXPECT_EQ(place_words({0, 1}, widths, (1080 - 100) * 0.5, 1, 0, 0).front().x, 490);
  LineLayout layout{0, 3, 1080, 1.5, 10, 80, 1500};
  const std::pair<std::size_t, std::size_t> one_line[] = {{0, 2}};
  auto placed = place_lines(one_line, 2, widths, layout);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].words, (std::vector<PlacedWord>{{0, 310, 150}, {1, 470, 300}}));
  EXPECT_EQ(placed[0].y, 1500);
  const std::pair<std::size_t, std::size_t> three[] = {{0, 1}, {1, 2}, {0, 1}};
  auto stacked = place_lines(three, 0, widths, layout);
  EXPECT_EQ(stacked[0].y, 1340);
  EXPECT_EQ(stacked[1].y, 1420);
  EXPECT_EQ(stacked[2].y, 1500);

  const std::size_t breaks[] = {0, 3, 7};
  EXPECT_EQ(break_pairs(breaks),
            (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}, {3, 7}}));
  const std::size_t single[] = {0};
  EXPECT_TRUE(break_pairs(single).empty());

  std::vector<Caption> captions(2);
  captions[0].text = "";
  captions[1].text = "abc";
  auto measure = [](const void*, std::string_view t, double size) {
    return static_cast<double>(t.size()) * size;
  };
  EXPECT_EQ(word_widths(captions, measure, nullptr, 10, 2), (std::vector<double>{0, 34}));
  EXPECT_EQ(line_texts(stacked, captions), (std::vector<std::string>{"", "abc", ""}));
}

TEST(CaptionPresetSteps, KeywordsAndPieces) {
  const std::map<std::string, std::int64_t, std::less<>> learned = {{"pizza", 5}, {"six", -2}};
  struct Case {
    std::string_view text;
    double score;
  };
  const Case scores[] = {
      {"500", 3}, {"Thousand,", 4.64}, {"because", 0}, {"pizza", 1.4 + 6}, {"six", 3 - 4}};
  for (const auto& c : scores)
    EXPECT_NEAR(presets::score_word(c.text, std::nullopt, 1, learned), c.score, 1e-9) << c.text;
  EXPECT_NEAR(presets::score_word("pizza", 1.4, 1, {}), 2.4, 1e-9);
  EXPECT_NEAR(presets::score_word("the", 9.0, 1, {}), 0, 1e-9);

  const std::vector<std::pair<double, std::uint32_t>> run = {{3, 4}, {3, 2}, {2, 9}, {1.49, 1}};
  EXPECT_EQ(presets::best_keywords(run, 6), (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(presets::best_keywords(run, 7), (std::vector<std::uint32_t>{2, 4}));
  EXPECT_TRUE(presets::best_keywords({{1.49, 1}}, 3).empty());

  presets::Toggles toggles{{7, 8}, {8, 2}};
  EXPECT_EQ(presets::merge_keywords({2, 3}, toggles), (std::set<std::uint32_t>{3, 7, 8}));

  EXPECT_EQ(presets::split_around(0, 1),
            (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}}));
  EXPECT_EQ(presets::split_around(1, 3),
            (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {1, 2}, {2, 3}}));
  EXPECT_EQ(presets::cased_text("hello world", presets::Case::Title), "Hello world");
  EXPECT_EQ(presets::cased_text("straße", presets::Case::Upper), "STRASSE");

  EXPECT_EQ(presets::reveal_times({0, 3}, 100, 90, 3, 1, 2),
            (std::vector<std::int64_t>{100, 130, 160}));
  EXPECT_EQ(presets::reveal_times({0, 2}, 100, 90, 3, 5, 2), (std::vector<std::int64_t>{100, 100}));
  const std::int64_t times[] = {1, 5, 10};
  EXPECT_EQ(presets::inner_times(times, 1, 10), (std::vector<std::int64_t>{5}));

  const std::vector<std::string> stops = {"#000000", "#FFFFFF"};
  auto slices = presets::gradient_slices({0, 24}, 0, 240, 0, 240, 0, 10, stops);
  ASSERT_EQ(slices.size(), 24u);
  EXPECT_EQ(slices.front().x1, 0);
  EXPECT_EQ(slices.front().x2, 10);
  EXPECT_EQ(slices.back().x1, 230);
  EXPECT_EQ(slices.back().x2, 240);
  EXPECT_EQ(slices.front().color, presets::gradient_at(stops, 5.0 / 240));
}

Caption spoken(std::uint32_t word, std::string text, std::int64_t start, std::int64_t end) {
  Caption c;
  c.word = word;
  c.text = std::move(text);
  c.start = start;
  c.end = end;
  return c;
}

TEST(CaptionPresetSteps, WordsOfAGroup) {
  const presets::WordSound sounds[] = {{4, " Hello! ", 0, 500}, {5, "", 10, 10}};
  EXPECT_EQ(presets::word_paces(sounds), (std::map<std::uint32_t, double>{{4, 100}, {5, 1}}));
  const std::vector<Caption> captions = {spoken(4, "hello", 0, 10), spoken(6, "", 10, 20),
                                         spoken(5, "world", 20, 30)};
  EXPECT_EQ(presets::paces_of(captions, presets::word_paces(sounds)),
            (std::vector<double>{100, 1}));

  presets::Preset preset;
  preset.case_ = presets::Case::Upper;
  preset.font = "Poppins-Bold";
  const std::size_t positions[] = {0, 2};
  EXPECT_EQ(presets::keyword_flags(positions, captions, preset, {5}),
            (std::vector<std::uint8_t>{0, 0}));  // no keyword look: no keywords
  preset.keyword = presets::Keyword{};
  preset.keyword->case_ = presets::Case::Title;
  preset.keyword->font = "InstrumentSerif-Italic";
  const auto flags = presets::keyword_flags(positions, captions, preset, {5});
  EXPECT_EQ(flags, (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(presets::cased_texts(positions, flags, captions, preset),
            (std::vector<std::string>{"HELLO", "World"}));

  preset.active.font = "Montserrat-Black";
  preset.spoken.font = "Montserrat-Light";
  EXPECT_EQ(presets::preset_fonts(preset),
            (std::vector<std::string>{"Poppins-Bold", "Montserrat-Black", "Montserrat-Light"}));
  const auto fonts = presets::word_fonts(flags, preset);
  EXPECT_EQ(fonts[0].font, "Montserrat-Black");
  EXPECT_EQ(fonts[0].needs.size(), 3u);
  EXPECT_EQ(fonts[1], (presets::WordFont{"InstrumentSerif-Italic", {"InstrumentSerif-Italic"}}));

  auto width = [](const void*, std::string_view, double size) { return size; };
  EXPECT_EQ(presets::char_edges("aé", width, nullptr, 10, 0.5, 100),
            (std::vector<double>{110, 125}));

  const presets::DrawnWord hook[] = {{0, 5, 4}};
  EXPECT_EQ(presets::visible_captions({0, 3}, captions, hook), (std::vector<std::size_t>{2}));
  EXPECT_EQ(presets::word_in_set_flags(captions, {"hello", ""}),
            (std::vector<std::uint8_t>{1, 0, 0}));

  const double heights[] = {40, 40};
  const std::int64_t starts[] = {100, 200};
  EXPECT_EQ(presets::stack_steps(heights, starts, 10, 200, 4, 2),
            (std::vector<presets::StackStep>{{100, 76, 78, 122}, {200, 51, 53, 147}}));

  const auto sample = presets::sample_caption_list(style("tolvy"));
  ASSERT_EQ(sample.size(), 9u);
  EXPECT_EQ(sample[0].text, "THIS");
  EXPECT_EQ(sample[8].text, "VIDEO");
  EXPECT_EQ(sample[8].start, 122880);
  EXPECT_EQ(sample[8].end, 138240);
  EXPECT_EQ(sample[8].word, 8u);

  const std::pair<std::int64_t, std::int64_t> times[] = {{0, 5}, {5, 9}};
  const std::vector<std::string> texts = {"a", "b"};
  EXPECT_EQ(presets::srt_items({1, 2}, times, texts), (std::vector<presets::SrtItem>{{5, 9, "b"}}));
}

TEST(CaptionPresetSteps, ScoresARunAgainstItsPace) {
  // "pizza" was spoken slowly (pace 5 against a reference of 2); "the" was
  // too, but slow speech lifts only a word that already scores.
  const std::vector<Caption> run = {spoken(1, "pizza", 0, 10), spoken(2, "the", 10, 20),
                                    spoken(3, "500", 20, 30)};
  const std::map<std::uint32_t, double> paces = {{1, 5}, {2, 9}};
  EXPECT_EQ(presets::score_words(run, paces, 2, {}),
            (std::vector<std::pair<double, std::uint32_t>>{{2.4, 1}, {0, 2}, {3, 3}}));
}

TEST(CaptionNumbers, TokensOfCaptionWords) {
  struct Case {
    std::string_view word;
    vx_jobs::numbers::Tok tok;
  };
  const Case cases[] = {
      {" Twenty-five, ", {"twenty-five", true}},
      {"$5", {"$5", false}},
      {"50%.", {"50%", true}},
      {"(don't)", {"don't", false}},
      {"a.m.", {"a.m", false}},
      {"P.M.", {"p.m", false}},
      {"Why?", {"why", true}},
      {"...", {"", true}},
  };
  for (const auto& c : cases) EXPECT_EQ(vx_jobs::numbers::Tok::of(c.word), c.tok) << c.word;

  const std::vector<std::string> texts = {"One", "hundred.", "and"};
  const std::size_t positions[] = {2, 1};
  EXPECT_EQ(number_tokens(positions, texts),
            (std::vector<vx_jobs::numbers::Tok>{{"and", false}, {"hundred", true}}));
}

TEST(TextAnimations, WrittenShapes) {
  namespace anim = vx_jobs::text_anim;
  EXPECT_EQ(recs::tree_text(anim::In{"none", "None", "Basic", false, {}, {}, {}, {}}),
            R"({"group":"Basic","id":"none","name":"None","per_word":false})");
  anim::Out out{"fade", "Fade", {0.3, "smooth", 0, 0, 0, 1, {}, {}}};
  EXPECT_EQ(
      recs::tree_text(out),
      R"({"id":"fade","motion":{"dx":0.0,"dy":0.0,"easing":"smooth","opacity":0.0,"s":0.3,"scale":1.0},"name":"Fade"})");
  EXPECT_EQ(
      recs::tree_text(anim::Catalogue{}),
      R"({"defaults":{"in":"none","out":"none","per_word_s":0.15,"speed":1.0,"speed_range":[0.5,2.0]},"ins":[],"outs":[]})");
}

}  // namespace caption_styles_test
