// The built-in rules on small word tables, one pass at a time, and the frame
// of the flagged-range enforcement they end in.

#include <gtest/gtest.h>

#include "enforce_frame.hpp"
#include "rule_work.hpp"
#include "vx_retake/rules.hpp"
#include "word_script.hpp"

namespace rules_test {

using vx_retake::Label;
using vx_retake::Range;
using vx_retake::WordView;

using word_script::labels;
using word_script::script;

std::string run(std::string_view text) {
  return labels(vx_retake::rules::rules(script(text)));
}

TEST(BuiltInRules, EachPassOnSmallTables) {
  struct Case {
    std::string_view script;
    std::string_view labels;
  } cases[] = {
      // Pre-roll: only the first long pause is looked at.
      {"okay so |450 today we film", "pre_roll pre_roll content content content"},
      {"okay so today we film |450", "content content content content content"},
      {"okay , |450 today we film", "content content content content content"},
      {"today |450 okay so |450 we film", "content content content content content"},
      // Post-roll: only the last long pause, and every word after it in the list.
      {"we film today. |400 okay cut", "content content content post_roll post_roll"},
      {"we film today. |399 okay cut", "content content content content content"},
      {"we film today. |400 okay nice", "content content content content content"},
      // Cues and other speakers.
      {"okay go now. we film. today", "off_camera off_camera off_camera content content content"},
      {"we film okay", "content content content"},
      // Fillers, and a filler already cut as pre-roll stays pre-roll.
      {"we um film", "content filler content"},
      {"um |400 we film", "pre_roll content content"},
      // Repeated calls to action: all but the last sentence.
      {"follow for more. we film. follow me.",
       "repeated_cta repeated_cta repeated_cta content content content content"},
      {"save this. share this.", "content content content content"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.script), c.labels) << c.script;
}

TEST(BuiltInRules, OtherSpeakers) {
  // Speakers 2 and 5 speak alike often: 2 is the main speaker, and 5's
  // stretch runs up to the next sentence that 2 begins.
  EXPECT_EQ(run("hi @2 there. @2 right @5 so. @5 ok. we @2 yes @5"),
            "content content off_camera off_camera off_camera content off_camera");
  // Without diarisation any sentence start ends a cue's stretch.
  EXPECT_EQ(run("one more time please. we go"),
            "off_camera off_camera off_camera off_camera "
            "content content");
}

TEST(BuiltInRules, Stutters) {
  auto the = script("the the light");
  the[0].end_s = the[0].start_s + 0.1;  // shorter than 0.6 of the second
  the[1].start_s = the[0].end_s + 0.1;
  EXPECT_EQ(labels(vx_retake::rules::rules(the)), "stumble content content");

  auto slow = the;
  slow[1].start_s = slow[0].end_s + 0.3;  // the gap is too long
  EXPECT_EQ(labels(vx_retake::rules::rules(slow)), "content content content");

  auto no = script("no no way");
  no[0].end_s = no[0].start_s + 0.1;
  EXPECT_EQ(labels(vx_retake::rules::rules(no)), "content content content");

  auto prod = script("prod- product works");  // cut off: durations do not matter
  EXPECT_EQ(labels(vx_retake::rules::rules(prod)), "stumble content content");
}

TEST(BuiltInRules, ReactionsDuringVisualEvents) {
  auto words = script("we film oh no. sorry what");
  for (std::size_t k : {2, 3, 4}) words[k].visual = {vx_retake::VisualKind::Animal};
  // "oh no" is one stretch (a sentence starts at "sorry"), "sorry" another.
  EXPECT_EQ(labels(vx_retake::rules::rules(words)), "content content visual visual visual content");
  words[1].visual = {vx_retake::VisualKind::Animal};  // "film" is no reaction word
  EXPECT_EQ(labels(vx_retake::rules::rules(words)),
            "content content content content visual content");
}

TEST(BuiltInRules, RangesAndNotes) {
  EXPECT_TRUE(vx_retake::rules::rules({}).empty());
  auto words = script("we um film");
  words[2].i = 4;  // a gap in the numbers starts a new range
  EXPECT_EQ(vx_retake::rules::rules(words),
            (std::vector<Range>{{0, 0, Label::Content, "rules: content"},
                                {1, 1, Label::Filler, "rules: filler"},
                                {4, 4, Label::Content, "rules: content"}}));
}

// A run of retakes that ends in a cue to start over keeps the take as a
// retake and makes the cue a reaction; the earliest cue start wins.
TEST(BuiltInRules, CueTailsOfRetakes) {
  struct Case {
    std::string_view script;
    std::string_view labels;
  } cases[] = {
      {"we film sorry let me start again we film",
       "retake retake reaction reaction reaction reaction reaction content content"},
      {"we film oh wait we film", "retake retake reaction reaction content content"},
      {"we film okay let me try we film",  // no strong cue word
       "retake retake retake retake retake retake content content"},
      {"we film wow sorry we film", "retake retake retake reaction content content"},
  };
  for (const auto& c : cases) {
    const auto words = script(c.script);
    vx_retake::rules::passes::RuleWork w(words);
    std::fill(w.label.begin(), w.label.end() - 2, Label::Retake);
    vx_retake::rules::passes::cue_tails(w);
    EXPECT_EQ(labels(vx_retake::rules::passes::rule_ranges(w)), c.labels) << c.script;
  }
}

namespace ft = vx_retake::fallback_takes;

TEST(EnforcementFrame, SeedingAndRanges) {
  EXPECT_TRUE(ft::enforce_flagged({}, {}).ranges.empty());
  auto words = script("a b c um e");  // a hesitation, so the filler cut stands
  words[4].i = 3;  // two words carry number 3: only the first takes a range's label
  const std::vector<Range> ranges = {{0, 1, Label::Retake, "x"},
                                     {1, 1, Label::Retake, "y"},  // a later range overwrites
                                     {3, 3, Label::Filler, "f"},
                                     {7, 9, Label::Retake, "unknown numbers"}};
  const auto out = ft::enforce_flagged(words, ranges);
  EXPECT_EQ(out.ranges, (std::vector<Range>{{0, 0, Label::Retake, "x"},
                                            {1, 1, Label::Retake, "y"},
                                            {2, 2, Label::Content, ""},
                                            {3, 3, Label::Filler, "f"},
                                            {3, 3, Label::Content, ""}}));
  EXPECT_TRUE(out.notes.empty() && out.flagged.empty());
}

TEST(EnforcementFrame, SharedWordTests) {
  auto words = script("Um, so we film it... today. Okay ... , wait |300");
  const ft::Frame f(words, {});
  EXPECT_TRUE(f.hesitation(0) && !f.real_word(0));
  EXPECT_TRUE(f.real_word(1));
  EXPECT_FALSE(f.real_word(8));  // punctuation only
  EXPECT_TRUE(f.take_reaction(6) && f.between_takes(6) && f.between_takes(4));
  EXPECT_TRUE(f.trails_off(4) && f.ends_sentence(4));
  EXPECT_TRUE(f.ends_sentence(5) && f.ends_line(5));
  EXPECT_TRUE(f.ends_line(9) && f.long_pause(9));
  EXPECT_EQ(f.next_real_word(7), 9u);
  // "it..." does not close its sentence; "today." does; the last word closes the last.
  EXPECT_EQ(f.sentences(), (std::vector<std::pair<std::size_t, std::size_t>>{{0, 5}, {6, 9}}));
  EXPECT_EQ(ft::topic_words(std::vector<std::string>{"we", "film", "the", "intro", "now", "go"}),
            (std::vector<std::string>{"film", "intro"}));

  auto line =
      script("we film the intro today. okay we film. the the intro is done. so we film it...");
  const ft::Frame g(line, {});
  EXPECT_TRUE(g.finished_line(0, 4));
  EXPECT_FALSE(g.finished_line(5, 7));    // a take reaction
  EXPECT_FALSE(g.finished_line(8, 12));   // a stutter
  EXPECT_FALSE(g.finished_line(13, 16));  // trails off
  EXPECT_FALSE(g.finished_line(2, 4));    // three real words
}

TEST(EnforcementFrame, SoundsDelivered) {
  auto words = script("a @0 b @0 c d @1 e @0");
  words[2].speaker.reset();
  const std::size_t main[] = {0, 1, 2}, other[] = {3};
  words[0].level_db = -7, words[1].level_db = -5, words[2].level_db = -6;
  EXPECT_FALSE(ft::Frame(words, {}).sounds_delivered(main));  // median -6: quiet
  words[2].level_db = -1;
  EXPECT_TRUE(ft::Frame(words, {}).sounds_delivered(main));
  EXPECT_FALSE(ft::Frame(words, {}).sounds_delivered(other));
  words[0].voicing = 0.5f;
  EXPECT_FALSE(ft::Frame(words, {}).sounds_delivered(main));  // voiced only half as usual
  words[1].voicing = 1.0f;
  EXPECT_TRUE(ft::Frame(words, {}).sounds_delivered(main));
}

}  // namespace rules_test
