// The enforcement passes that cut lines never delivered: a line trailing off
// or breaking into a reaction, and a broken opening said again at once.

#include <gtest/gtest.h>

#include "vx_retake/fallback_takes.hpp"
#include "word_script.hpp"

namespace unfinished_lines_test {

using vx_retake::Label;
using vx_retake::Range;

std::string enforced(std::string_view text) {
  const auto words = word_script::script(text);
  const std::vector<Range> kept = {
      {0, static_cast<std::uint32_t>(words.size() - 1), Label::Content, ""}};
  return word_script::labels(vx_retake::fallback_takes::enforce_flagged(words, kept).ranges);
}

TEST(UnfinishedLines, LinesNeverFinishedAreCut) {
  struct Case {
    std::string_view script, labels;
  } cases[] = {
      {"i think the... |600 Today we film.", "stumble stumble stumble content content content"},
      {"i think the... |600 today we film.", "content content content content content content"},
      {"i think the... |600 So we film.", "content content content content content content"},
      // Said again after the reaction: cut as another take of the line.
      {"we film on sorry |300 we film on sunday.",
       "retake retake retake reaction content content content content"},
      {"we film on sorry |300 today we edit.",
       "stumble stumble stumble reaction content content content"},
      {"we film sorry |300 we film on sunday.",
       "content content content content content content content"},
      {"we film on the...", "stumble stumble stumble stumble"},
  };
  for (const auto& c : cases) EXPECT_EQ(enforced(c.script), c.labels) << c.script;
}

TEST(UnfinishedLines, BrokenOpeningsSaidAgainAreCut) {
  struct Case {
    std::string_view script, labels;
  } cases[] = {
      // Three words said again before the line goes on are a take of it.
      {"i want to i want to go there.",
       "retake retake retake content content content content content"},
      {"we film we film every day.", "content content content content content content"},
      {"and... and we film today.", "retake content content content content"},
      {"so... so we film today.", "content content content content content"},
      {"and the. and the best part is great.",
       "stumble stumble content content content content content content"},
  };
  for (const auto& c : cases) EXPECT_EQ(enforced(c.script), c.labels) << c.script;
}

TEST(UnfinishedLines, TheNotesSayWhatWasCut) {
  const auto words = word_script::script("and the. and the best part is great.");
  const std::vector<Range> kept = {{0, 7, Label::Content, ""}};
  const auto out = vx_retake::fallback_takes::enforce_flagged(words, kept);
  EXPECT_EQ(out.notes,
            std::vector<std::string>{"cut the restart \"and the.\" before its full version"});
  EXPECT_EQ(out.ranges.front().note,
            "a restart of the line's opening (owner rule: the broken fragment is cut)");
}

}  // namespace unfinished_lines_test
