// The built-in rules' repeated-take passes on small word tables: what each
// pass cuts as a retake, and the repetitions that belong to the speech.

#include <gtest/gtest.h>

#include <algorithm>

#include "rule_work.hpp"
#include "vx_retake/rules.hpp"
#include "word_script.hpp"

namespace repeated_takes_test {

std::string run(std::string_view text) {
  return word_script::labels(vx_retake::rules::rules(word_script::script(text)));
}

TEST(RepeatedTakes, WhatEachPassCuts) {
  struct Case {
    std::string_view name, script, labels;
  } cases[] = {
      // The lines are finished: the takes of a line never finished are all
      // cut, whatever the rules decided.
      {"a phrase said again", "we film on sunday |600 we film on sunday and edit on monday.",
       "retake retake retake retake content content content content content content content "
       "content"},
      {"a phrase said again, the line never finished",
       "we film on sunday |600 we film on sunday and edit on monday",
       "retake retake retake retake retake retake retake retake retake retake retake retake"},
      {"one word before a long pause", "today |600 today we film.",
       "retake content content content"},
      {"one word said again before a short pause is a take of the line",
       "today |300 today we film.", "retake content content content"},
      {"one word before a filler", "we um we film today.", "retake filler content content content"},
      {"an abandoned line before a cue", "we film on sunday oh sorry. |600 we film on sunday.",
       "retake retake retake retake reaction reaction content content content content"},
      {"a line begun again after a pause",
       "the light is warm today |600 the light is warm and soft.",
       "retake retake retake retake retake content content content content content content"},
      {"a sentence that does not say the line again stays",
       "the light is warm and soft. |600 the light is warm and bright today.",
       "content content content content content content content content content content content "
       "content content"},
      {"a cue sentence is never the abandoned line", "sorry wait. |600 we film today.",
       "content content content content content"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.script), c.labels) << c.name;
}

TEST(RepeatedTakes, RepetitionsThatBelongToTheSpeech) {
  const auto said = word_script::script("the more you film |600 the more you learn");
  vx_retake::rules::passes::RuleWork w(said);
  EXPECT_TRUE(vx_retake::rules::passes::correlative_pair(w.token, 0, 4));
  EXPECT_FALSE(vx_retake::rules::passes::correlative_pair(w.token, 1, 4));
  EXPECT_EQ(run("the more you film |600 the more you learn"),
            "content content content content content content content content");
  EXPECT_EQ(run("you need light, |300 you need sound, |300 you need patience"),
            "content content content content content content content content content");
}

TEST(RepeatedTakes, OnlyPhrasesHaveATimeLimit) {
  namespace passes = vx_retake::rules::passes;
  const auto said = word_script::script("we film on sunday |21000 we film on sunday and edit");
  passes::RuleWork phrases(said);
  passes::repeated_phrases(phrases);
  EXPECT_EQ(std::count(phrases.label.begin(), phrases.label.end(), vx_retake::Label::Retake), 0);
  passes::RuleWork sentences(said);
  passes::repeated_sentences(sentences);
  EXPECT_EQ(std::count(sentences.label.begin(), sentences.label.end(), vx_retake::Label::Retake),
            4);
}

}  // namespace repeated_takes_test
