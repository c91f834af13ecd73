// The caption words of an edit and their built-in subtitle texts: which
// words survive a cut, where they land on the edited timeline, how close
// words are spaced, and the Pop Up script and SRT written from them.

#include <gtest/gtest.h>

#include "job_files.hpp"
#include "vx_core/schema/plan.hpp"
#include "vx_captions/captions.hpp"
#include "vx_export/export_captions.hpp"
#include "vx_export/export_driver.hpp"

namespace caption_cues_test {

using namespace vx_jobs::captions;
namespace sp = vx_core::schema::plan;
using vx_core::schema::transcript::Word;

constexpr std::int64_t kRate = 48000;
constexpr std::int64_t kStep = kRate / 25;

sp::EditPlan plan_of(std::vector<std::pair<std::int64_t, std::int64_t>> keeps) {
  sp::EditPlan plan;
  plan.source_rate = *vx_core::time::SampleRate::make(kRate);
  for (auto [a, b] : keeps) plan.keeps.push_back({{a}, {b}, 0, 0});
  return plan;
}

Word word(std::uint32_t i, std::string text, std::int64_t start, std::int64_t end) {
  Word w;
  w.i = i;
  w.text = std::move(text);
  w.start = {start};
  w.end = {end};
  return w;
}

CaptionStyle pop_up() {
  return style("tolvy");
}

TEST(CaptionCues, WordsFollowTheCut) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::int64_t, std::int64_t>> keeps;
    std::vector<Word> words;
    std::vector<std::string> texts;                            // shown, in order
    std::vector<std::pair<std::int64_t, std::int64_t>> times;  // output samples
  };
  const std::vector<Case> cases = {
      {"a word exactly half kept stays, one less than half goes",
       {{0, 48000}},
       {word(0, "half", 40000, 56000), word(1, "less", 47000, 49002)},
       {"HALF"},
       {{40000, 48000}}},
      {"punctuation goes from the ends; a dash alone is no caption",
       {{0, 96000}},
       {word(0, "hello,", 0, 24000), word(1, "\xE2\x80\x94", 30000, 40000),
        word(2, "don't", 60000, 80000)},
       {"HELLO", "DON'T"},
       {{0, 24000}, {60000, 80000}}},
      {"a word after a cut moves up to its keep's output start",
       {{0, 24000}, {48000, 96000}},
       {word(0, "one", 0, 20000), word(1, "two", 60000, 70000)},
       {"ONE", "TWO"},
       {{0, 20000}, {36000, 46000}}},
      {"a short pause keeps the caption up until the next word",
       {{0, 96000}},
       {word(0, "one", 0, 10000), word(1, "two", 10000 + 300 * kRate / 1000, 40000)},
       {"ONE", "TWO"},
       {{0, 24400}, {24400, 40000}}},
      {"words closer than a step are pushed apart",
       {{0, 96000}},
       {word(0, "one", 0, 10000), word(1, "two", 100, 20000)},
       {"ONE", "TWO"},
       {{0, kStep}, {kStep, 20000}}},
      {"a word running past the edit ends with it",
       {{0, 30000}},
       {word(0, "end", 10000, 40000)},
       {"END"},
       {{10000, 30000}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = captions(plan_of(c.keeps), c.words, pop_up());
    ASSERT_EQ(got.size(), c.texts.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].text, c.texts[k]);
      EXPECT_EQ(std::pair(got[k].start, got[k].end), c.times[k]) << k;
    }
  }
  EXPECT_TRUE(captions(plan_of({}), std::vector{word(0, "x", 0, 10)}, pop_up()).empty());
}

// A word whose sound straddles a cut goes to the keep that holds more of it,
// the later one on a tie, and is clipped to that keep.
TEST(CaptionCues, AStraddlingWordGoesToTheKeepThatHoldsMoreOfIt) {
  auto got = captions(plan_of({{0, 48000}, {48000, 96000}}),
                      std::vector{word(0, "tie", 40000, 56000)}, pop_up());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].phrase, 1);  // the keep
  EXPECT_EQ(got[0].start, 48000);
  EXPECT_EQ(got[0].end, 56000);
}

// With digits on, a spoken number inside one keep becomes one caption shown
// until its last word ends; cut apart by the edit, its words stay as said.
TEST(CaptionCues, SpokenNumbersInOneKeepAreWrittenAsDigits) {
  auto digits = pop_up();
  digits.digits = true;
  const std::vector<Word> words = {word(0, "twenty", 0, 10000), word(1, "five", 10000, 20000),
                                   word(2, "thousand", 20000, 30000),
                                   word(3, "people", 30000, 40000)};
  auto whole = captions(plan_of({{0, 96000}}), words, digits);
  ASSERT_EQ(whole.size(), 2u);
  EXPECT_EQ(whole[0].text, "25,000");
  EXPECT_EQ(whole[0].start, 0);
  EXPECT_EQ(whole[0].end, 30000);
  EXPECT_EQ(whole[1].text, "PEOPLE");

  auto cut = captions(plan_of({{0, 15000}, {20000, 96000}}), words, digits);
  ASSERT_EQ(cut.size(), 4u);
  EXPECT_EQ(cut[0].text, "TWENTY");

  auto lower = style("quiet_serif");
  lower.digits = true;
  std::vector<Word> clock = {word(0, "two", 0, 10000), word(1, "thirty", 10000, 20000),
                             word(2, "pm", 20000, 30000)};
  clock[2].punct = ".";
  const auto texts = captions(plan_of({{0, 96000}}), clock, lower);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "2:30 pm");  // the look's lower case
  // Off, the words stay words.
  EXPECT_EQ(captions(plan_of({{0, 96000}}), words, pop_up()).size(), 4u);
}

TEST(CaptionWriters, PopUpScriptAtTheBuiltInValues) {
  const auto s = pop_up();
  Caption c;
  c.text = "{HI}";
  c.start = 0;
  c.end = kRate;  // one second
  const std::string ass_text = ass(std::vector{c}, s, kRate, 1080, 1920, 114.2);
  EXPECT_NE(ass_text.find("PlayResX: 1080\nPlayResY: 1920\n"), std::string::npos);
  EXPECT_NE(ass_text.find("Style: Word,Montserrat,114.2,&H00FFFFFF,"), std::string::npos);
  EXPECT_NE(ass_text.find("Style: Shadow,Montserrat,114.2,&H40000000,"), std::string::npos);
  // The shadow 8.1 px right and down with a blur of 3.6; the word pops from
  // half size to 115 % by 80 ms and settles by 120 ms; braces would be tags.
  EXPECT_NE(ass_text.find("Dialogue: 0,0:00:00.00,0:00:01.00,Shadow,,0,0,0,,{\\pos(548.1,1505.7)"
                          "\\blur3.6\\fscx50\\fscy50\\t(0,80,\\fscx115\\fscy115)\\t(80,120,"
                          "\\fscx100\\fscy100)}(HI)\n"),
            std::string::npos)
      << ass_text;
  EXPECT_NE(ass_text.find("Dialogue: 1,0:00:00.00,0:00:01.00,Word,,0,0,0,,{\\pos(540.0,1497.6)"
                          "\\fscx50"),
            std::string::npos);

  // A word of 100 ms pops over 80 ms.
  c.end = kRate / 10;
  EXPECT_NE(ass(std::vector{c}, s, kRate, 1080, 1920, 100).find("\\t(54,80,\\fscx100"),
            std::string::npos);
}

TEST(CaptionWriters, ColoursAndSrt) {
  EXPECT_EQ(ass_color("#FFFFFF", 1), "&H00FFFFFF");
  EXPECT_EQ(ass_color("#000000", 0.75), "&H40000000");
  EXPECT_EQ(ass_color("#6B10DC", 1), "&H00DC106B");
  EXPECT_EQ(ass_color("#fff", 1), "&H000000FF");

  Caption a;
  a.text = "ONE";
  a.start = 3'661'234 * kRate / 1000;
  a.end = a.start + kRate;
  Caption b = a;
  b.text = "TWO";
  b.own = std::pair<std::int64_t, std::int64_t>{0, kRate / 2};  // moved by the user
  EXPECT_EQ(srt(std::vector{a, b}, kRate),
            "1\n01:01:01,234 --> 01:01:02,234\nONE\n\n2\n00:00:00,000 --> 00:00:00,500\nTWO\n\n");
  EXPECT_EQ(srt({}, kRate), "");
}

class CaptionsOfAnExport : public job_files::TempDir {};

// Without a style an export has no captions; a preset look is laid out and
// drawn in its own script, and only a look that cannot be written falls back
// to the default style, which the social files are told.
TEST_F(CaptionsOfAnExport, APresetLookIsDrawnOrFallsBackToTheDefaultStyleWithAWarning) {
  const auto plan = plan_of({{0, 96000}});
  vx_jobs::export_::ExportRequest request;
  auto none = vx_jobs::export_::export_captions(dir_ / "job", plan, request, dir_ / "work");
  EXPECT_FALSE(none.burned);
  EXPECT_FALSE(none.srt);
  EXPECT_TRUE(none.social_warnings.empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "work"));

  request.caption_style = "karaoke_line";
  auto got = vx_jobs::export_::export_captions(dir_ / "job", plan, request, dir_ / "work");
  EXPECT_TRUE(got.social_warnings.empty());
  // No transcript: empty captions, still a script and an SRT text.
  ASSERT_TRUE(got.burned);
  EXPECT_EQ(got.burned->ass, dir_ / "work" / "captions.ass");
  EXPECT_NE(job_files::get(got.burned->ass).find("Style: P,Anton,"), std::string::npos);
  EXPECT_EQ(got.srt, "");

  // A file where the caption folder should be: nothing can be written.
  job_files::put(dir_ / "blocked", "mine");
  auto blocked = vx_jobs::export_::export_captions(dir_ / "job", plan, request, dir_ / "blocked");
  EXPECT_EQ(blocked.social_warnings,
            std::vector<std::string>{
                "The Karaoke Line captions couldn't be drawn, so they're in Pop Up instead."});
  EXPECT_FALSE(blocked.burned);
  EXPECT_EQ(job_files::get(dir_ / "blocked"), "mine");
}

}  // namespace caption_cues_test
