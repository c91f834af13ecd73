// Matching quoted words against the numbered sentences, and the small steps
// of cutting and batching clips.

#include <gtest/gtest.h>

#include "vx_looks/clips.hpp"

namespace clip_steps_test {

namespace find = vx_jobs::clips::find;
using Words = std::vector<std::string>;

TEST(ClipSteps, MatchWords) {
  EXPECT_EQ(find::match_words("Don't"), (Words{"don't"}));
  EXPECT_EQ(find::match_words(" - "), Words{});
  EXPECT_EQ(find::match_words("\xC3\x89T\xC3\x89, then"), (Words{"\xC3\xA9t\xC3\xA9", "then"}));
  EXPECT_DOUBLE_EQ(find::word_overlap("so here we go", "here we go again today", false), 0.75);
  EXPECT_DOUBLE_EQ(find::word_overlap("again today", "here we go again today", true), 1.0);
  EXPECT_DOUBLE_EQ(find::word_overlap("", "anything", false), 0.0);
}

TEST(ClipSteps, BestLine) {
  const Words lines = {"alpha beta gamma", "delta epsilon zeta", "eta theta iota",
                       "kappa lambda mu", "nu xi omicron"};
  struct Case {
    std::string_view quote;
    std::uint32_t claimed;
    find::Side side;
    std::optional<find::LineScore> want;
  };
  const Case cases[] = {
      {"delta epsilon", 2, find::Side::Start, find::LineScore{2, 1.0}},
      // The claim is off by two: found within reach.
      {"kappa lambda", 2, find::Side::Start, find::LineScore{4, 1.0}},
      // Three lines away from the claim: out of reach.
      {"nu xi", 2, find::Side::Start, std::nullopt},
      // From the end: the quote must match the line's last words.
      {"xi omicron", 5, find::Side::End, find::LineScore{5, 1.0}},
      // Half the quote at the line's end is too little.
      {"nu xi", 5, find::Side::End, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(find::best_line(c.quote, lines, c.claimed, c.side), c.want) << c.quote;

  // Equal scores either side of the claim: the later line wins.
  const Words twins = {"one two", "one two", "three four", "one two", "five six"};
  EXPECT_EQ(find::best_line("one two nine", twins, 3, find::Side::Start),
            (find::LineScore{4, 2.0 / 3.0}));
  const Words sixty = {"a b c d e", "x"};
  EXPECT_EQ(find::best_line("a b c y z", sixty, 2, find::Side::Start), (find::LineScore{1, 0.6}));
  EXPECT_EQ(find::best_line("a b y z", sixty, 2, find::Side::Start), std::nullopt);
}

TEST(ClipSteps, WordTextsShiftsAndHeaders) {
  std::vector<vx_core::schema::transcript::Word> words(2);
  words[0].text = "Hello";
  words[0].punct = ",";
  words[1].punct = ".";
  EXPECT_EQ(vx_jobs::clips::text::word_texts(words), (Words{"Hello,", "."}));

  using vx_core::schema::visual::VisualKind;
  const std::map<std::uint32_t, vx_jobs::clips::job::VisualKinds> kinds = {{0, {VisualKind{}}},
                                                                           {3, {}}};
  auto shifted = vx_jobs::clips::job::shift_visual_words(kinds, 100);
  ASSERT_EQ(shifted.size(), 2u);
  EXPECT_EQ(shifted[0].first, 100u);
  EXPECT_EQ(shifted[1].first, 103u);
  EXPECT_EQ(vx_jobs::clips::job::shift_visual_words(kinds, 1ull << 32)[1].first, 3u);

  const std::pair<std::string, std::string> headers[] = {
      {"x-api-key", "k"}, {"anthropic-beta", "b"}, {"Anthropic-Beta", "c"}};
  const auto kept = vx_jobs::clips::batch::batch_headers(headers);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].first, "Anthropic-Beta");
}

}  // namespace clip_steps_test
