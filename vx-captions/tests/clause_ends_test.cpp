// Where sentences and clauses end in a transcript, read from each word's text
// and the punctuation the recogniser gave it.

#include <gtest/gtest.h>

#include "vx_captions/captions.hpp"

namespace clause_ends_test {

namespace captions = vx_jobs::captions;
using vx_core::schema::transcript::Word;

Word word(std::uint32_t i, std::string text, std::string punct) {
  Word w;
  w.i = i;
  w.text = std::move(text);
  w.punct = std::move(punct);
  return w;
}

TEST(ClauseEnds, StrengthFromTheLastMarkBeforeClosers) {
  struct Case {
    const char* text;
    const char* punct;
    int strength;  // 0: ends nothing
  };
  const Case cases[] = {
      {"end", ".)", 2},     {"wait", ",", 1},    {"U.S", "", 0},          {"(", "", 0},
      {"really", "?\"", 2}, {"so", "\u2026", 2}, {"then", " \u2014 ", 1}, {"said", ".\u201D", 2},
      {"", "", 0},          {"list", ":", 1},    {"x", "-", 0},           {"it's", "", 0},
  };
  std::vector<Word> words;
  for (std::uint32_t k = 0; k < std::size(cases); ++k)
    words.push_back(word(k, cases[k].text, cases[k].punct));
  const auto ends = captions::clause_ends(words);
  for (std::uint32_t k = 0; k < std::size(cases); ++k) {
    const auto it = ends.find(k);
    EXPECT_EQ(it == ends.end() ? 0 : it->second, cases[k].strength)
        << cases[k].text << cases[k].punct;
  }
}

TEST(ClauseEnds, PairsKeepWordOrderAndTheMapIsKeyedByWordNumber) {
  const std::vector<Word> words = {word(7, "one", "."), word(3, "two", ","), word(5, "three", "")};
  using Pairs = std::vector<std::pair<std::uint32_t, std::uint8_t>>;
  EXPECT_EQ(captions::clause_end_pairs(words), (Pairs{{7, 2}, {3, 1}}));
  EXPECT_EQ(captions::clause_ends(words), (captions::ClauseEnds{{3, 1}, {7, 2}}));
}

}  // namespace clause_ends_test
