// A line said more than once keeps its last complete take: a kept line said
// twice loses its earlier take or a broken later take, and takes opening with
// the same words keep only the last complete one, or none.

#include <gtest/gtest.h>

#include "enforce_frame.hpp"
#include "takes_of_line.hpp"
#include "word_script.hpp"

namespace takes_of_line_test {

namespace ft = vx_retake::fallback_takes;
using vx_retake::Label;
using vx_retake::Range;

struct Taken {
  std::string labels;
  std::vector<std::string> notes;
};

// Runs one pass alone over words the rules labelled: all kept but for the
// `cut` ranges.
Taken after_pass(void (*pass)(ft::Frame&, ft::Enforced&), std::string_view text,
                 const std::vector<Range>& cut = {}) {
  const auto words = word_script::script(text);
  std::vector<Range> seeded = {
      {0, static_cast<std::uint32_t>(words.size() - 1), Label::Content, ""}};
  seeded.insert(seeded.end(), cut.begin(), cut.end());
  ft::Frame frame(words, seeded);
  ft::Enforced out;
  pass(frame, out);
  return {word_script::labels(frame.ranges()), out.notes};
}

Taken takes(std::string_view text) {
  return after_pass(ft::earlier_and_broken_takes, text);
}

TEST(TakesOfALine, TheLastCompleteTakeIsKept) {
  struct Case {
    std::string_view script, labels, note;
  } cases[] = {
      {"so today we film every video. so today we film every video.",
       "retake retake retake retake retake retake content content content content content "
       "content",
       "cut the earlier take \"so today we film every video\", kept the last \"so today we film "
       "every video\""},
      {"so today we film every video. so today we film every video. ugh",
       "content content content content content content retake retake retake retake retake "
       "retake content",
       "cut the broken later take \"so today we film every video\", kept \"so today we film "
       "every video\""},
      {"we film the intro on sunday. we film the intro on sunday sunday",
       "content content content content content content retake retake retake retake retake "
       "retake retake",
       "cut the broken later take \"we film the intro on sunday sunday\", kept \"we film the intro "
       "on "
       "sunday\""},
      {"we film on. we film on.", "content content content content content content", ""},
  };
  for (const auto& c : cases) {
    const auto t = takes(c.script);
    EXPECT_EQ(t.labels, c.labels) << c.script;
    EXPECT_EQ(t.notes, c.note.empty() ? std::vector<std::string>{}
                                      : std::vector<std::string>{std::string(c.note)})
        << c.script;
  }
}

Taken gathered(std::string_view text, const std::vector<Range>& cut = {}) {
  return after_pass(ft::last_complete_takes, text, cut);
}

TEST(TakesOfALine, OnlyTheLastCompleteOfTheGatheredTakesStays) {
  struct Case {
    std::string_view script;
    std::vector<Range> cut;
    std::string_view labels, note;
  } cases[] = {
      // The reaction between the takes goes with the abandoned one.
      {"we film every video on sunday ugh we film every video on sunday.",
       {},
       "retake retake retake retake retake retake reaction content content content content "
       "content content",
       "kept the last complete take \"we film every video on sunday\" of 2 takes"},
      {"today i want to sorry today i want to ok today i want to film this.",
       {},
       "retake retake retake retake reaction retake retake retake retake reaction content "
       "content content content content content",
       "kept the last complete take \"today i want to film this\" of 3 takes"},
      // An unfinished last take leaves the earlier complete one, and the
      // reaction after the last take is cut too.
      {"we film the intro on sunday. we film the ugh",
       {},
       "content content content content content content retake retake retake reaction",
       "kept the last complete take \"we film the intro on sunday\" of 2 takes"},
      {"we film the intro sunday ugh we film the intro ugh",
       {},
       "retake retake retake retake retake reaction retake retake retake retake reaction",
       "cut all 2 takes of \"we film the\u2026\": none is complete"},
      // The rules cut the opening of the kept take: it is given back.
      {"we film every video. we film every video.",
       {{4, 5, Label::Retake, "a retake"}},
       "retake retake retake retake content content content content",
       "kept the last complete take \"we film every video\" of 2 takes"},
      // The rules cut all of the kept take: it is given back whole.
      {"we film every video. we film every video.",
       {{4, 7, Label::Retake, "a retake"}},
       "retake retake retake retake content content content content",
       "kept the last complete take \"we film every video\" of 2 takes"},
      // Other talk between the two openings: not takes of one line.
      {"we film the intro. the weather is nice today really. we film the intro.",
       {},
       "content content content content content content content content content content content "
       "content content content",
       ""},
  };
  for (const auto& c : cases) {
    const auto t = gathered(c.script, c.cut);
    EXPECT_EQ(t.labels, c.labels) << c.script;
    EXPECT_EQ(t.notes, c.note.empty() ? std::vector<std::string>{}
                                      : std::vector<std::string>{std::string(c.note)})
        << c.script;
  }
}

TEST(TakesOfALine, ListItemsAndCorrelativesBegunAlikeAreNotTakes) {
  const std::string_view script = "we film on monday mornings, we film on tuesday nights.";
  const auto t = gathered(script);
  EXPECT_EQ(t.labels,
            "content content content content content content content content content "
            "content");
  EXPECT_TRUE(t.notes.empty());
  EXPECT_EQ(gathered("the more you film |600 the more you learn.").labels,
            "content content content content content content content content");
  // Without the comma the same words are two takes of one line.
  EXPECT_EQ(gathered("we film on monday mornings we film on monday nights.").labels,
            "retake retake retake retake retake content content content content content");
}

TEST(TakesOfALine, TheNotesNameTheOwnerRule) {
  const auto words = word_script::script("we film the intro sunday ugh we film the intro.");
  const std::vector<Range> kept = {{0, 10, Label::Content, ""}};
  ft::Frame frame(words, kept);
  ft::Enforced out;
  ft::last_complete_takes(frame, out);
  const auto ranges = frame.ranges();
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].note,
            "another take of the line (owner rule: keep only the last complete take)");
  EXPECT_EQ(ranges[1].note, "a restart or reaction between takes");
  EXPECT_EQ(ranges[2].note, "");
}

}  // namespace takes_of_line_test
