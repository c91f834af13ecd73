// The clip finder's sentences, the trimmed edges of a stretch and its
// spoken length.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "vx_looks/clips_text.hpp"

namespace clips_text_test {

using vx_core::schema::transcript::Word;
namespace text = vx_jobs::clips::text;

// One word a second, each lasting 0.5 s, at 1000 ticks a second.
std::vector<Word> words_of(const std::vector<std::pair<std::string, std::string>>& said,
                           std::vector<std::size_t> fillers = {}) {
  std::vector<Word> out;
  for (std::size_t k = 0; k < said.size(); ++k) {
    Word w;
    w.i = static_cast<std::uint32_t>(k);
    w.text = said[k].first;
    w.punct = said[k].second;
    w.start.value = static_cast<std::int64_t>(k) * 1000;
    w.end.value = w.start.value + 500;
    w.is_filler = std::find(fillers.begin(), fillers.end(), k) != fillers.end();
    out.push_back(std::move(w));
  }
  return out;
}

TEST(ClipsText, SentencesEndAtStopsAtFortyWordsAndAtTheEnd) {
  const auto words = words_of({{"So", ","},
                               {"this", ""},
                               {"works", "."},
                               {"Really", "?!"},
                               {"Yes", ""},
                               {"it", ""},
                               {"does", ""}});
  const auto got = text::sentences(words);
  EXPECT_EQ(got, (std::vector<text::Sentence>{{"So, this works.", 0, 2, 0, 2500, 1},
                                              {"Really?!", 3, 3, 3000, 3500, 2},
                                              {"Yes it does", 4, 6, 4000, 6500, 3}}));

  const auto long_run = words_of(std::vector<std::pair<std::string, std::string>>(41, {"la", ""}));
  const auto split = text::sentences(long_run);
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[0].last, 39u);
  EXPECT_EQ(split[1].first, 40u);
  EXPECT_TRUE(text::sentences({}).empty());
}

TEST(ClipsText, TrimEndsDropsLeadInsTrailOffsAndAClosingYouKnow) {
  struct Row {
    std::string name;
    std::vector<std::pair<std::string, std::string>> said;
    std::vector<std::size_t> fillers;
    std::pair<std::size_t, std::size_t> want;
  };
  const std::vector<Row> rows = {
      {"lead-ins and trail-offs",
       {{"So", ","}, {"Well", ""}, {"gear", ""}, {"matters", ""}, {"anyway", "."}},
       {},
       {2, 3}},
      {"well and like stay at the back", {{"it", ""}, {"went", ""}, {"well", "."}}, {}, {0, 2}},
      {"filler-flagged words go", {{"hmm", ""}, {"fine", ""}, {"mm", ""}}, {0, 2}, {1, 1}},
      {"you know, then trail-offs again",
       {{"it", ""}, {"helps", ""}, {"and", ""}, {"you", ""}, {"know", "."}},
       {},
       {0, 1}},
      {"you know alone is kept", {{"you", ""}, {"know", ""}}, {}, {0, 1}},
      {"one word always stays", {{"um", ""}, {"so", ""}}, {}, {1, 1}},
      {"case and punctuation ignored", {{"OKAY", ","}, {"Don't", ""}, {"YEAH!", ""}}, {}, {1, 1}},
  };
  for (const auto& r : rows) {
    const auto words = words_of(r.said, r.fillers);
    EXPECT_EQ(text::trim_ends(words, 0, words.size() - 1), r.want) << r.name;
  }
}

TEST(ClipsText, SpanSecondsMeasuresTheTrimmedStretch) {
  const auto words = words_of({{"So", ","},
                               {"gear", ""},
                               {"matters", "."},
                               {"Light", ""},
                               {"matters", ""},
                               {"more", ""},
                               {"you", ""},
                               {"know", "."}});
  const auto sentences = text::sentences(words);
  ASSERT_EQ(sentences.size(), 2u);
  struct Row {
    std::uint32_t rate, i, j;
    double want;
  };
  const std::vector<Row> rows = {
      {1000, 1, 1, 1.5},                                     // "gear" .. "matters": 1.0 s to 2.5 s
      {1000, 1, 2, 4.5},                                     // "gear" .. "more"
      {1000, 2, 2, 2.5}, {500, 2, 2, 5.0}, {1, 1, 1, 1500},  // a rate below 2 counts as 1
      {0, 1, 1, 1500},   {1000, 2, 1, 0},  {1000, 0, 1, 0}, {1000, 1, 3, 0},
  };
  for (const auto& r : rows)
    EXPECT_DOUBLE_EQ(vx_jobs::clips::find::span_seconds(words, sentences, r.rate, r.i, r.j), r.want)
        << r.rate << " " << r.i << " " << r.j;
}

}  // namespace clips_text_test
