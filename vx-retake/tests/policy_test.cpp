// The editorial policy pass on small word tables: each row gives the words,
// the label of each word as decided before, and the labels and notes after.

#include <gtest/gtest.h>

#include <sstream>

#include "vx_retake/policy.hpp"
#include "word_script.hpp"

namespace policy_test {

using vx_retake::Label;
using vx_retake::Range;

Label label_of(std::string_view name) {
  for (int k = 0; k <= static_cast<int>(Label::OutsideClip); ++k)
    if (vx_retake::label_name(static_cast<Label>(k)) == name) return static_cast<Label>(k);
  throw std::invalid_argument("no such label");
}

// One range per word with the label named for it and the note "before".
std::vector<Range> per_word(std::string_view names) {
  std::vector<Range> out;
  std::istringstream in{std::string(names)};
  std::uint32_t k = 0;
  for (std::string name; in >> name; ++k) out.push_back({k, k, label_of(name), "before"});
  return out;
}

// The note of every word, blank lines between.
std::vector<std::string> notes(const std::vector<Range>& ranges) {
  std::vector<std::string> out;
  for (const auto& r : ranges)
    for (std::uint64_t k = r.first; k <= r.last; ++k) out.push_back(r.note);
  return out;
}

struct Case {
  std::string_view name, words, before;
  bool setting;
  std::string_view after;
  std::size_t noted;      // a word whose note is checked
  std::string_view note;  // its note after the pass
};

TEST(EditorialPolicy, EachRuleOnSmallTables) {
  const Case cases[] = {
      {"a cut opener running into the content is kept", "okay |400 so today we film",
       "pre_roll pre_roll content content content", false,
       "pre_roll content content content content", 1,
       "R2: opening okay/so runs straight into the content"},
      {"a kept opener before a pause is cut", "okay |400 so today we film",
       "content content content content content", false, "pre_roll content content content content",
       0, "R2: opening okay followed by a pause"},
      {"the setting cuts every kept opener", "okay |400 so today we film",
       "retake content content content content", true, "retake pre_roll content content content", 1,
       "R2: opening okay/so trimmed for a stronger hook (setting)"},
      {"the setting leaves a cut opener cut", "so today we film", "filler content content content",
       true, "filler content content content", 0, "before"},
      {"openers reaching the end are left alone", "okay so", "content content", false,
       "content content", 0, "before"},
      {"the first copy of a stutter is cut", "the the plan", "content stumble content", false,
       "stumble content content", 1, "before"},
      {"a third copy stops the swap", "the the the plan", "content stumble stumble content", false,
       "content stumble stumble content", 0, "before"},
      {"a callback with other content between is kept",
       "practice every day. we film on sunday. practice every day.",
       "retake retake retake content content content content content content content", false,
       "content content content content content content content content content content", 0,
       "R5: callback (complete line, other content between)"},
      {"only a cue between: still a retake",
       "practice every day. sorry let me start again. practice every day.",
       "retake retake retake content content content content content content content content",
       false,
       "retake retake retake content content content content content content content content", 0,
       "before"},
      {"a retake begun mid-sentence is never a callback",
       "so practice every day. we film on sunday. practice every day.",
       "content retake retake retake content content content content content content content",
       false,
       "content retake retake retake content content content content content content content", 1,
       "before"},
      {"a visual cut without an event is kept", "look at this", "visual visual visual", false,
       "content content content", 2, "R7: kept, no visual event during these words"},
      {"the last call to action is kept", "follow for more. we film. follow for more.",
       "content content content content content repeated_cta repeated_cta repeated_cta", false,
       "repeated_cta repeated_cta repeated_cta content content content content content", 0,
       "R5: an earlier copy of the call to action; the last one is kept"},
      {"a later copy keeps the cut", "follow for more. follow for more. follow for more.",
       "content content content repeated_cta repeated_cta repeated_cta content content content",
       false,
       "content content content repeated_cta repeated_cta repeated_cta content content content", 3,
       "before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto words = word_script::script(c.words);
    const auto out = vx_retake::policy::apply(words, per_word(c.before), c.setting);
    EXPECT_EQ(word_script::labels(out), c.after);
    EXPECT_EQ(notes(out).at(c.noted), c.note);
  }
}

TEST(EditorialPolicy, AVisionEventKeepsTheWholeVisualCut) {
  auto words = word_script::script("look at this");
  words[1].visual = {vx_core::schema::visual::VisualKind{}};
  const auto out = vx_retake::policy::apply(words, per_word("visual visual visual"), false);
  EXPECT_EQ(word_script::labels(out), "visual visual visual");
}

TEST(EditorialPolicy, RegroupsOnlyConsecutiveNumbers) {
  auto words = word_script::script("we film here");
  words[2].i = 5;
  const std::vector<Range> ranges = {{0, 1, Label::Content, ""}, {5, 5, Label::Content, ""}};
  const auto out = vx_retake::policy::apply(words, ranges, false);
  EXPECT_EQ(out, (std::vector<Range>{{0, 1, Label::Content, ""}, {5, 5, Label::Content, ""}}));
}

}  // namespace policy_test
