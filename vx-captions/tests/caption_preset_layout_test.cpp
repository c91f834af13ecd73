// Preset captions laid out and written: the font reader the layout measures
// with, the groups of a look on the frame, and the ASS and SRT texts burned
// in and shipped beside the videos.

#include <gtest/gtest.h>

#include <fstream>

#include "support.hpp"
#include "vx_captions/caption_preset_layout.hpp"

namespace caption_preset_layout_test {

namespace fs = std::filesystem;
namespace cp = vx_jobs::caption_presets;
using vx_jobs::font_metrics::FontMetrics;

constexpr std::uint32_t kRate = 48000;
const fs::path kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<std::uint8_t> bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class PresetFonts : public support::TempDir {};

TEST_F(PresetFonts, MeasuresWhatTheFontSays) {
  auto m = FontMetrics::read(kFont);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->units_per_em, 2048);
  EXPECT_GT(m->cap_height, 0);
  EXPECT_EQ(m->width("", 100), 0);
  EXPECT_GT(m->width("WW", 100), m->width("ii", 100));
  EXPECT_DOUBLE_EQ(m->width("AB", 100), m->width("A", 100) + m->width("B", 100));
  // A character beyond the map counts glyph 0's advance.
  EXPECT_DOUBLE_EQ(m->width("\xF0\x9F\x98\x80", 2048), m->default_advance);

  const auto whole = bytes_of(kFont);
  EXPECT_FALSE(FontMetrics::parse(std::span(whole).first(5)));
  EXPECT_FALSE(FontMetrics::parse(std::span(whole).first(40)));  // cut in the table directory
  support::write(dir_ / "not.ttf", "not a font at all");
  EXPECT_EQ(FontMetrics::read(dir_ / "not.ttf").error(),
            (dir_ / "not.ttf").string() + " isn't a font this can read");
  EXPECT_TRUE(FontMetrics::read(dir_ / "gone.ttf").error().starts_with("reading "));

  ASSERT_TRUE(cp::preset_font("Poppins-Bold"));
  EXPECT_EQ(cp::preset_font("Poppins-Bold")->family, "Poppins");
  EXPECT_TRUE(cp::preset_font("Poppins-Bold")->bold);
  EXPECT_EQ(cp::preset_font("Poppins-SemiBold")->family, "Poppins SemiBold");
  EXPECT_FALSE(cp::preset_font("Comic"));
  EXPECT_EQ(cp::fonts_dir(), fs::path("caption-presets"));
}

// The sample sentence as the cue words of a style.
std::vector<vx_jobs::captions::Caption> sentence(std::string_view id) {
  return cp::sample_caption_list(vx_jobs::captions::style(id), kRate / 2);
}

TEST(PresetLayout, GroupsFitTheFrameAndTheScriptDrawsThem) {
  const auto cues = sentence("dynamic_minimal");
  const auto laid = cp::layout(cues, {}, "dynamic_minimal", {}, {}, kRate, true);
  ASSERT_TRUE(laid);
  EXPECT_EQ(laid->ids, std::vector<std::string>{"dynamic_minimal"});
  EXPECT_EQ(laid->frame, (std::pair<std::uint32_t, std::uint32_t>{1080, 1920}));
  // Nine words, three to a group, every word once and in order.
  ASSERT_EQ(laid->groups.size(), 3u);
  std::uint64_t next = 0;
  for (const auto& g : laid->groups) {
    EXPECT_EQ(g.words.size(), 3u);
    for (const auto& w : g.words) {
      EXPECT_EQ(w.cue, next++);
      EXPECT_GE(w.x, 0);
      EXPECT_LE(w.x + w.w, 1080.5);
      EXPECT_EQ(w.text, cues[w.cue].text);
    }
    EXPECT_EQ(g.start, cues[g.first].start);
    EXPECT_EQ(g.end, cues[g.last].end);
  }

  const auto script = cp::ass(cues, *laid, kRate);
  ASSERT_TRUE(script);
  EXPECT_TRUE(script->starts_with("[Script Info]\nScriptType: v4.00+\n"));
  EXPECT_EQ(script->find("[Events]\n"), cp::empty_ass().find("[Events]\n"));
  EXPECT_EQ(cp::empty_ass().size(), 575u);
  // Each word in Montserrat Black, positioned, on the text layer; the first
  // word of the first group is said from the group's start.
  EXPECT_NE(script->find("Dialogue: 3,0:00:00.00,"), std::string::npos);
  EXPECT_NE(script->find("\\fnMontserrat Black\\b0\\i0\\fs"), std::string::npos);
  EXPECT_NE(script->find(",P,,0,0,0,,{\\an5\\"), std::string::npos);
  EXPECT_NE(script->find("}THIS\n"), std::string::npos);
  EXPECT_EQ(cp::srt(*laid, kRate),
            "1\n00:00:00,000 --> 00:00:01,500\nTHIS IS HOW\n\n"
            "2\n00:00:01,500 --> 00:00:03,000\nYOUR CAPTIONS LOOK\n\n"
            "3\n00:00:03,000 --> 00:00:04,500\nON EVERY VIDEO\n\n");

  cp::Opts small;
  small.frame = {720, 1280};
  const auto smaller = cp::layout(cues, {}, "dynamic_minimal", small, {}, kRate, true);
  ASSERT_TRUE(smaller);
  EXPECT_NE(cp::ass(cues, *smaller, kRate)->find("PlayResX: 720\nPlayResY: 1280\n"),
            std::string::npos);
  EXPECT_LT(smaller->groups[0].em, laid->groups[0].em);

  EXPECT_FALSE(cp::layout(cues, {}, "tolvy", {}, {}, kRate, true));  // no preset
  EXPECT_FALSE(cp::layout(cues, {}, "no such look", {}, {}, kRate, true));
}

// With the speaker's cut-out missing, every preset look of the catalogue is
// laid out and drawn: a hook look opens flat in Dynamic Minimal.
TEST(PresetLayout, EveryPresetLookIsDrawn) {
  std::size_t presets = 0;
  for (const auto& style : vx_jobs::captions::styles()) {
    if (!style.preset) continue;
    ++presets;
    SCOPED_TRACE(style.id);
    const auto cues = sentence(style.id);
    const std::set<std::uint32_t> keywords = {0, 4};
    // Glass Chip's keyword font is not among the preset fonts: with a
    // keyword shown it cannot be measured, and the export falls back.
    if (style.id == "glass_chip") {
      EXPECT_FALSE(cp::layout(cues, {}, style.id, {}, keywords, kRate, false));
      ASSERT_TRUE(cp::layout(cues, {}, style.id, {}, {}, kRate, false));
      continue;
    }
    const auto laid = cp::layout(cues, {}, style.id, {}, keywords, kRate, false);
    ASSERT_TRUE(laid);
    EXPECT_FALSE(laid->groups.empty());
    const auto script = cp::ass(cues, *laid, kRate);
    ASSERT_TRUE(script);
    EXPECT_NE(script->find("Dialogue: "), std::string::npos);
    if (style.preset->behind) {
      EXPECT_TRUE(laid->hook_fallback);
      EXPECT_NE(std::ranges::find(laid->ids, "dynamic_minimal"), laid->ids.end());
    }
  }
  EXPECT_GE(presets, 36u);
}

TEST(PresetLayout, KeywordsAccentsAndBreaks) {
  // A keyword look: the toggled word takes the keyword colour, the user's
  // accent in place of the look's own.
  const auto cues = sentence("dynamic_minimal");
  std::string keyword_style;
  for (const auto& s : vx_jobs::captions::styles())
    if (s.preset && s.preset->keyword && s.preset->keyword->color && s.preset->accent &&
        s.preset->accent->target == "keyword" && !s.preset->behind && !s.preset->typewriter) {
      keyword_style = s.id;
      break;
    }
  ASSERT_FALSE(keyword_style.empty());
  cp::Opts opts;
  opts.accents[keyword_style] = "#123456";
  const auto laid = cp::layout(sentence(keyword_style), {}, keyword_style, opts, {4}, kRate, true);
  ASSERT_TRUE(laid);
  EXPECT_EQ(laid->presets[0].keyword->color, "#123456");
  bool found = false;
  for (const auto& g : laid->groups)
    for (const auto& w : g.words)
      if (w.cue == 4) {
        EXPECT_TRUE(w.kw);
        found = true;
        EXPECT_EQ(cp::drawn(laid->presets[0], w, 2).fill == "#123456",
                  !laid->presets[0].spoken.color.has_value());
      } else {
        EXPECT_FALSE(w.kw);
      }
  EXPECT_TRUE(found);
  EXPECT_NE(cp::ass(sentence(keyword_style), *laid, kRate)->find("\\1c&H563412&"),
            std::string::npos);
  opts.accents[keyword_style] = "123456";  // not a colour: the look's own
  EXPECT_NE(cp::layout(cues, {}, keyword_style, opts, {4}, kRate, true)->presets[0].keyword->color,
            "123456");

  // A sentence end always cuts; a pause longer than the look's bridge too.
  vx_jobs::captions::ClauseEnds ends = {{1, 2}};
  auto paused = cues;
  for (std::size_t k = 5; k < paused.size(); ++k) {
    paused[k].start += kRate;
    paused[k].end += kRate;
  }
  const auto cut = cp::layout(paused, ends, "dynamic_minimal", {}, {}, kRate, true);
  ASSERT_TRUE(cut);
  std::vector<std::uint64_t> firsts;
  for (const auto& g : cut->groups) firsts.push_back(g.first);
  EXPECT_NE(std::ranges::find(firsts, 2u), firsts.end());
  EXPECT_NE(std::ranges::find(firsts, 5u), firsts.end());
}

TEST(PresetKeywords, TheBestWordsOfEachSpokenPhrase) {
  auto cue = [](std::uint32_t word, std::string text, std::int64_t at) {
    vx_jobs::captions::Caption c;
    c.text = std::move(text);
    c.word = word;
    c.start = at;
    c.end = at + 1000;
    return c;
  };
  // One phrase of five words, then, after a pause, one of seven.
  std::vector<vx_jobs::captions::Caption> cues = {cue(0, "WE", 0), cue(1, "MADE", 1000),
                                                  cue(2, "2024", 2000), cue(3, "MONEY", 3000),
                                                  cue(4, "PEOPLE", 4000)};
  const char* seven[] = {"ONE", "MILLION", "AND", "TWENTY", "GREAT", "SOLID", "THINGS"};
  for (std::uint32_t k = 0; k < 7; ++k) cues.push_back(cue(5 + k, seven[k], 10000 + 1000 * k));
  const std::set<std::uint32_t> automatic = cp::auto_keywords(cues, {}, {}, {}, kRate);
  EXPECT_EQ(automatic, (std::set<std::uint32_t>{2, 6, 8}));
  // Taught three times, "people" outscores the number.
  EXPECT_EQ(cp::auto_keywords(std::span(cues).first(5), {}, {}, {{"people", 3}}, kRate),
            (std::set<std::uint32_t>{4}));
}

}  // namespace caption_preset_layout_test
