// Long cuts need a second sign in the words: a later take or a restart inside
// the cut. Each case is a cut range followed by kept words.

#include <gtest/gtest.h>

#include "vx_retake/second_sign.hpp"
#include "word_script.hpp"

namespace second_sign_test {

using vx_retake::Flagged;
using vx_retake::Label;
using vx_retake::Range;

struct Outcome {
  std::vector<Range> ranges;
  std::vector<Flagged> flagged;
};

// The cut words labelled `label`, then the kept words.
Outcome run(std::string_view cut, std::string_view kept, Label label = Label::Retake) {
  const auto cut_words = word_script::script(cut);
  const auto all = word_script::script(std::string(cut) + " " + std::string(kept));
  const auto last_cut = static_cast<std::uint32_t>(cut_words.size() - 1);
  std::vector<Range> ranges = {{0, last_cut, label, "said again"}};
  if (all.size() > cut_words.size())
    ranges.push_back(
        {last_cut + 1, static_cast<std::uint32_t>(all.size() - 1), Label::Content, ""});
  auto applied = vx_retake::second_sign::apply(all, ranges);
  return {std::move(applied.ranges), std::move(applied.flagged)};
}

TEST(SecondSign, LongCutsStandOnlyWithASecondSign) {
  enum class Then { stays, undone, last_word_stays };
  struct Case {
    std::string_view cut, kept;
    Then then;
  } cases[] = {
      {"we film every single sunday morning", "we film every sunday morning", Then::stays},
      {"so the thing about lighting is that it and the thing about lighting is", "yes",
       Then::stays},
      {"i think the best way to start", "start with the light", Then::last_word_stays},
      {"the reason we do this is because", "lights matter", Then::stays},
      {"we built the whole studio last summer", "now it works", Then::undone},
      {"and then it was like that so", "lights matter", Then::stays},
      {"we built the whole studio", "now it works", Then::stays},  // five words: not examined
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut);
    const auto out = run(c.cut, c.kept);
    const auto last = static_cast<std::uint32_t>(word_script::script(c.cut).size() - 1);
    switch (c.then) {
      case Then::stays:
        EXPECT_EQ(out.ranges.front(), (Range{0, last, Label::Retake, "said again"}));
        EXPECT_TRUE(out.flagged.empty());
        break;
      case Then::undone:
        EXPECT_EQ(out.ranges.front(),
                  (Range{0, last, Label::Content,
                         "kept: a long cut with no later take: nothing after it says it again "
                         "(was Retake: said again)"}));
        EXPECT_EQ(out.flagged,
                  (std::vector<Flagged>{{0, last, "kept: a long cut with no later take"}}));
        break;
      case Then::last_word_stays:
        ASSERT_EQ(out.ranges.size(), 3u);
        EXPECT_EQ(out.ranges[0].label, Label::Content);
        EXPECT_EQ(out.ranges[0].last, last - 1);
        EXPECT_TRUE(
            out.ranges[0].note.ends_with("only its last word is said again (was Retake: "
                                         "said again)"));
        EXPECT_EQ(out.ranges[1], (Range{last, last, Label::Retake, "said again"}));
        EXPECT_EQ(out.flagged,
                  (std::vector<Flagged>{{0, last - 1, "kept: a long cut with no later take"}}));
        break;
    }
  }
}

TEST(SecondSign, OnlyTakeLabelsAreExamined) {
  for (Label label : {Label::Filler, Label::Reaction, Label::OffCamera, Label::RepeatedCta,
                      Label::PreRoll, Label::PostRoll, Label::Visual}) {
    const auto out = run("we built the whole studio last summer", "now it works", label);
    EXPECT_EQ(out.ranges.front().label, label);
    EXPECT_TRUE(out.flagged.empty());
  }
}

TEST(SecondSign, NotesNameLabelsAsTheInterfaceDoes) {
  const auto out = run("we built the whole studio last summer", "now it works", Label::FalseStart);
  EXPECT_EQ(out.ranges.front().note,
            "kept: a long cut with no later take: nothing after it says it again (was False "
            "start: said again)");
}

TEST(SecondSign, ALaterTakeCountsOnlyWithinFortyKeptWords) {
  std::string filler_talk;
  for (int k = 0; k < 40; ++k) filler_talk += "lights ";
  const auto near = run("we built the whole studio last summer", "we built the whole studio");
  const auto far =
      run("we built the whole studio last summer", filler_talk + "we built the whole studio");
  EXPECT_EQ(near.ranges.front().label, Label::Retake);
  EXPECT_EQ(far.ranges.front().label, Label::Content);
}

TEST(SecondSign, RangesOutsideTheWordsPassThrough) {
  const auto words = word_script::script("a b c");
  const std::vector<Range> ranges = {{10, 20, Label::Retake, "x"}};
  const auto out = vx_retake::second_sign::apply(words, ranges);
  EXPECT_EQ(out.ranges, ranges);
  EXPECT_TRUE(out.flagged.empty());
}

}  // namespace second_sign_test
