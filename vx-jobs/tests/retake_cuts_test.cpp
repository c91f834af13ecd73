// Retake decisions as cut requests: spans kept off the kept words, the
// evidence lines and whether one sign is enough to cut, and the long kept
// passages offered again as possible retakes.

#include <gtest/gtest.h>

#include <algorithm>

#include "vx_jobs/retake_cuts.hpp"

namespace retake_cuts_test {

using vx_core::schema::plan::CutLabel;
using vx_core::schema::plan::Tier;
using vx_core::schema::transcript::Transcript;
using vx_core::schema::transcript::Word;
using vx_retake::Label;
using vx_retake::Range;
using vx_retake::RetakeResult;
using vx_retake::Source;

// Eight words, each 100 samples long with 20 between them, unless told.
Transcript talk(std::initializer_list<const char*> texts = {"so", "we", "film", "the", "scene",
                                                            "and", "keep", "going"}) {
  Transcript t;
  std::uint32_t i = 0;
  for (const char* text : texts) {
    Word w;
    w.i = i;
    w.text = text;
    w.start = vx_core::time::SampleTime{i * 120};
    w.end = vx_core::time::SampleTime{i * 120 + 100};
    t.words.push_back(w);
    ++i;
  }
  return t;
}

RetakeResult decided(std::vector<Range> ranges, Source source = Source::Llm) {
  RetakeResult r;
  r.ranges = std::move(ranges);
  r.source = source;
  return r;
}

TEST(RetakeCuts, ARequestSpansItsWordsAndStaysOffTheKeptOnes) {
  auto t = talk();
  // Word 2 runs late into word 3, and word 6 starts early inside word 5.
  t.words[2].end = vx_core::time::SampleTime{380};
  t.words[6].start = vx_core::time::SampleTime{690};
  const auto r = decided({{3, 5, Label::Retake, "said again"}, {7, 7, Label::Content, ""}});
  const auto out = vx_jobs::retake::requests(t, r);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].a_in, 380);
  EXPECT_EQ(out[0].a_out, 690);
  EXPECT_EQ(out[0].label, CutLabel::Retake);
  EXPECT_EQ(out[0].note, "said again");
  EXPECT_EQ(out[0].word_range, (vx_core::schema::plan::WordRange{3, 5}));
  EXPECT_EQ(out[0].signals.front(), "claude: retake");
}

TEST(RetakeCuts, OutsideClipReachesToItsNeighboursAndRangesOffTheEndGiveNothing) {
  const auto t = talk();
  const auto out = vx_jobs::retake::requests(t, decided({{0, 1, Label::OutsideClip, ""},
                                                         {6, 7, Label::OutsideClip, ""},
                                                         {7, 8, Label::Retake, ""}}));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].a_in, 0);
  EXPECT_EQ(out[0].a_out, 240);  // word 2's start
  EXPECT_EQ(out[1].a_in, 700);   // word 5's end
  EXPECT_EQ(out[1].a_out, 2305843009213693951);
}

TEST(RetakeCuts, EvidenceLinesAndTheSingleSignRule) {
  auto t = talk({"okay", "so", "one", "more", "time", "um", "keep", "going"});
  t.words[5].is_filler = true;
  t.words[1].pause_after_ms = 300;
  t.words[4].pause_after_ms = 249;
  t.words[6].speaker = 1;
  for (auto& w : t.words)
    if (!w.speaker) w.speaker = 0;
  struct Case {
    const char* name;
    RetakeResult result;
    std::uint32_t first, last;
    Label label;
    std::vector<std::string> lines;
    bool single;
  } cases[] = {
      {"a filler the recogniser marked too, after a pause",
       decided({}),
       5,
       5,
       Label::Filler,
       {"claude: filler", "deepgram: filler"},
       false},
      {"the pause before counts when none follows",
       decided({}),
       2,
       4,
       Label::Retake,
       {"claude: retake", "acoustic: pause before"},
       false},
      {"the AI alone is one sign", decided({}), 6, 7, Label::Stumble, {"claude: stumble"}, true},
      {"a rules filler is cut on one sign",
       decided({}, Source::Rules),
       6,
       6,
       Label::Filler,
       {"rules: filler"},
       false},
      {"off camera by the rules: a restart phrase and another speaker",
       decided({}, Source::Rules),
       2,
       6,
       Label::OffCamera,
       {"rules: off_camera", "diarization: another speaker"},
       false},
      {"off camera by the rules without a restart phrase",
       decided({}, Source::Rules),
       6,
       7,
       Label::OffCamera,
       {"rules: off_camera", "diarization: another speaker"},
       true},
  };
  for (const auto& c : cases) {
    const auto ev = vx_jobs::retake::evidence(t.words, c.result, c.first, c.last, c.label);
    EXPECT_EQ(ev.lines, c.lines) << c.name;
    EXPECT_EQ(ev.single_sign, c.single) << c.name;
  }

  // The rules agreeing adds a line, and a flagged span ends the lines.
  auto r = decided({});
  r.rules_ranges = {{3, 3, Label::Retake, ""}};
  r.suggest_spans = {{0, 2, "kept: looks like a restart"}, {3, 4, "second"}};
  const auto ev = vx_jobs::retake::evidence(t.words, r, 2, 3, Label::Retake);
  EXPECT_EQ(ev.lines,
            (std::vector<std::string>{"claude: retake", "rules: agree", "acoustic: pause before",
                                      "kept: looks like a restart"}));
  EXPECT_TRUE(ev.single_sign);
}

TEST(RetakeCuts, TiersFollowTheSigns) {
  auto t = talk();
  t.words[3].pause_after_ms = 400;
  const auto out = vx_jobs::retake::requests(
      t, decided({{1, 1, Label::Stumble, ""}, {3, 3, Label::Retake, ""}}));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].tier, Tier::Suggest);
  EXPECT_EQ(out[1].tier, Tier::Auto);
}

// A result of the AI edit whose later words the rules decided: each cut is
// labelled by where its decision came from, the AI edit's before the
// stretch and the rules' inside it.
TEST(RetakeCuts, TheRulesStretchOfAnAiResultGivesTheRulesCuts) {
  const auto t = talk();
  auto r = decided({{0, 0, Label::Content, ""},
                    {1, 2, Label::Retake, "said again"},
                    {3, 4, Label::Content, ""},
                    {5, 6, Label::Stumble, "rules: stumble"},
                    {7, 7, Label::Content, ""}});
  r.rules_ranges = {{0, 4, Label::Content, ""}, {5, 6, Label::Stumble, ""}, {7, 7, Label::Content, ""}};
  r.suggest_spans = {{4, 7, std::string(vx_retake::kRulesDecided)}};
  const auto out = vx_jobs::retake::requests(t, r);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].origin, vx_core::schema::plan::CutOrigin::Llm);
  EXPECT_EQ(out[0].signals.front(), "claude: retake");
  EXPECT_EQ(out[1].origin, vx_core::schema::plan::CutOrigin::Rules);
  EXPECT_EQ(out[1].signals.front(), "rules: stumble");
  // The rules' own cut is not counted as the rules agreeing with themselves,
  // and the stretch says who decided, not that the cut is in doubt.
  EXPECT_EQ(std::count(out[1].signals.begin(), out[1].signals.end(), "rules: agree"), 0);
  EXPECT_EQ(std::count(out[1].signals.begin(), out[1].signals.end(),
                       std::string(vx_retake::kRulesDecided)),
            0);

  // Without the stretch the same cut is the AI edit's.
  r.suggest_spans.clear();
  const auto all_ai = vx_jobs::retake::requests(t, r);
  ASSERT_EQ(all_ai.size(), 2u);
  EXPECT_EQ(all_ai[1].origin, vx_core::schema::plan::CutOrigin::Llm);
  EXPECT_EQ(all_ai[1].signals.front(), "claude: stumble");
}

TEST(RetakeCuts, PossibleRetakesAreTheLongKeptPassagesStillKeptWhole) {
  const auto t = talk();
  auto r = decided({});
  r.suggest_spans = {{1, 3, std::string(vx_jobs::retake::kLongCutNoLaterTake)},
                     {5, 6, std::string(vx_jobs::retake::kLongCutNoLaterTake)},
                     {0, 0, "kept: something else"},
                     {6, 9, std::string(vx_jobs::retake::kLongCutNoLaterTake)}};
  const std::vector<bool> kept = {true, true, true, true, true, true, false, true};
  const auto out = vx_jobs::retake::possible_retakes(t.words, r, kept);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].text, "we film the");
  EXPECT_EQ(out[0].kind, "possible retake");
  EXPECT_EQ(out[0].start, 120);
  EXPECT_EQ(out[0].end, 460);
  EXPECT_EQ(out[0].first, 1u);
  EXPECT_EQ(out[0].last, 3u);
}

}  // namespace retake_cuts_test
