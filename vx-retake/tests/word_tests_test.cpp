// The word tests of the built-in rules and the line matching of the guard
// passes, on normalised words.

#include <gtest/gtest.h>

#include <sstream>

#include "vx_retake/fallback_takes.hpp"
#include "vx_retake/rules.hpp"

namespace word_tests_test {

namespace rules = vx_retake::rules;
namespace ft = vx_retake::fallback_takes;

std::vector<std::string> w(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  for (std::string s; in >> s;) out.push_back(s);
  return out;
}

TEST(WordLists, ReactionsAndCues) {
  struct Case {
    std::string_view words;
    bool cue, reaction;
  } cases[] = {
      {"sorry let me start again", true, true},
      {"let me start again", true, true},
      {"okay let me try", false, false},
      {"wow sorry", false, true},
      {"sorry wow", false, true},
      {"um uh", false, false},
      {"oh no", false, true},
      {"no", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rules::is_cue_stretch(w(c.words)), c.cue) << c.words;
    EXPECT_EQ(rules::is_reaction_stretch(w(c.words)), c.reaction) << c.words;
  }
  EXPECT_TRUE(rules::is_reaction_word("what"));
  EXPECT_FALSE(rules::is_reaction_word("whatever"));
  EXPECT_FALSE(rules::is_reaction_word(""));
}

TEST(WordLists, RepeatsAndSimilarity) {
  EXPECT_TRUE(rules::repeats(w("we film"), w("so we film today")));
  EXPECT_FALSE(rules::repeats(w("we film on sunday"), w("we film on monday")));
  EXPECT_FALSE(rules::repeats(w("film"), w("film")));
  EXPECT_FALSE(rules::repeats(w("we film on sunday"), w("on sunday we film")));
  EXPECT_TRUE(rules::repeats(w("we film on sunday"), w("we film sunday")));  // one word missing

  EXPECT_DOUBLE_EQ(rules::word_similarity(w("we film today"), w("we film tomorrow")), 1 - 1.0 / 3);
  EXPECT_EQ(rules::word_similarity(w(""), w("a")), 0.0);
  EXPECT_EQ(rules::word_similarity(w(""), w("")), 1.0);
}

TEST(LineMatching, WordTests) {
  EXPECT_FALSE(ft::words_match("go", "going"));
  EXPECT_TRUE(ft::words_match("gon", "gonna"));
  EXPECT_TRUE(ft::words_match("", ""));
  EXPECT_EQ(ft::matched_words(w("batch your filming on sundays"),
                              w("batch all your filming into one day like a sunday")),
            4u);
  EXPECT_EQ(ft::matched_words(w(""), w("a")), 0u);
  EXPECT_EQ(ft::content_words(w("so we film the intro")), w("film intro"));
  EXPECT_EQ(ft::key_words(w("so we really film the intro now")), w("film intro"));
  EXPECT_FALSE(ft::shares_key_word(w(""), w("a")));

  struct Case {
    std::string_view words;
    bool stutter, dangling;
  } cases[] = {
      {"very very good", false, false}, {"no no no", false, false},
      {"the the", true, true},          {"go to the go to the", true, true},
      {"prod product", true, false},    {"so we film and the", false, true},
      {"if only", false, true},         {"we should", false, true},
      {"that's it", false, false},      {"we go we go", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ft::has_stutter(w(c.words)), c.stutter) << c.words;
    EXPECT_EQ(ft::ends_dangling(w(c.words)), c.dangling) << c.words;
  }
}

TEST(LineMatching, LinesListsAndClauses) {
  struct Case {
    std::string_view a, b;
    bool same, list, coordinated;
  } cases[] = {
      {"so we film", "so we film", false, false, false},
      {"so today we film", "so today we edit", false, false, false},
      {"and so it is", "and so it is", false, false, false},  // stop words only
      {"batch your filming on sundays", "batch all your filming into one day like a sunday", false,
       false, false},
      {"batch your filming on sundays", "batch your filming on sunday", true, false, false},
      {"it's not about the camera", "it's not about the lights", false, false, false},
      {"it's not the camera", "it's not the light", false, false, false},
      {"you need good light", "you need a tripod", false, true, false},
      {"you need the", "you need a tripod", false, false, false},
      {"we film it and", "we edit it", false, false, true},
      {"we film the intro and", "we edit the intro", false, false, false},
      {"we film it and", "we film it again", false, false, false},
      {"we film it", "we edit it", false, true, false},  // no conjunction: items, not clauses
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ft::same_line(w(c.a), w(c.b)), c.same) << c.a << " | " << c.b;
    EXPECT_EQ(ft::list_items(w(c.a), w(c.b)), c.list) << c.a << " | " << c.b;
    EXPECT_EQ(ft::coordinated(w(c.a), w(c.b)), c.coordinated) << c.a << " | " << c.b;
  }
}

}  // namespace word_tests_test
