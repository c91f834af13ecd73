// Content words, fitted phrases, number tokens and template default texts
// that a graphic's slots are filled from.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vx_layers/graphic_words.hpp"

namespace graphic_words_test {

namespace gf = vx_jobs::graphic_fill;

gf::Word word(std::string text, std::int64_t start = 0) {
  gf::Word w;
  w.text = std::move(text);
  w.start.value = start;
  w.end.value = start + 10;
  return w;
}

std::vector<gf::Word> words_of(std::initializer_list<const char*> texts) {
  std::vector<gf::Word> out;
  std::int64_t at = 0;
  for (const char* t : texts) out.push_back(word(t, at += 10));
  return out;
}

TEST(GraphicWords, ContentWords) {
  struct Case {
    const char* text;
    bool content;
  } cases[] = {
      {"revenue", true},    {"Revenue,", true}, {"x", false},         {"$5", true},
      {"—é,", false},       {"Um,", false},     {"literally", false}, {"LIKE", false},
      {"the", false},       {"feel", false},    {"It's", false},      {"it’s", true},
      {"something", false}, {"...", false},     {"", false},          {"2x", true},
      {"Été", true},
  };
  for (const auto& c : cases) EXPECT_EQ(gf::is_content_word(c.text), c.content) << c.text;

  const auto words = words_of({"So", "the", "Q3", "revenue", "um", "doubled."});
  EXPECT_EQ(gf::content_texts(words), (std::vector<std::string>{"Q3", "revenue", "doubled"}));
  EXPECT_EQ(gf::content_words(words, 40),
            (std::vector<gf::IndexedText>{{42, "Q3"}, {43, "revenue"}, {45, "doubled"}}));
  EXPECT_TRUE(gf::content_words(words_of({"and", "so", "um"}), 0).empty());
}

TEST(GraphicWords, FittedTextsAndItemPhrases) {
  struct Case {
    std::vector<std::string> texts;
    std::size_t budget;
    std::string want;
  } cases[] = {
      {{"fast", "cheap", "good"}, 10, "fast cheap"},  // the space counts: 10 exactly
      {{"fast", "cheap", "good"}, 9, "fast"},
      {{"fast", "incredibly", "ok"}, 8, "fast"},  // stops at the first text that overflows
      {{"extraordinary", "a"}, 5, "extra"},
      {{"éléphant"}, 3, "élé"},  // characters, not bytes
      {{}, 10, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(gf::fit_words(c.texts, c.budget), c.want) << c.want;

  const auto words =
      words_of({"first", "the", "pricing", "page", "second", "ßtraße", "and", "um", "so"});
  const gf::WordRange ranges[] = {{0, 4}, {5, 6}, {6, 9}, {4, 4}};
  EXPECT_EQ(gf::item_phrases(ranges, words, 13),
            (std::vector<std::string>{"First pricing", "SStraße", "", ""}));
  const gf::WordRange long_first[] = {{2, 3}};
  EXPECT_EQ(gf::item_phrases(long_first, words, 4), (std::vector<std::string>{"Pric"}));
}

TEST(GraphicWords, NumberTokensOnePerWord) {
  const auto words = words_of({"about", "Twenty-five,", "$5", "p.m.", "...", "50%."});
  EXPECT_EQ(gf::number_tokens(words), (std::vector<vx_jobs::numbers::Tok>{{"about", false},
                                                                          {"twenty-five", true},
                                                                          {"$5", false},
                                                                          {"p.m", false},
                                                                          {"", true},
                                                                          {"50%", true}}));
}

TEST(GraphicWords, DefaultEntriesWithText) {
  const vx_jobs::graphics::DefaultEntry entries[] = {
      {"value", "87%"}, {"logo", ""}, {"label", "of viewers stay"}, {"accent", ""}};
  EXPECT_EQ(vx_jobs::graphics::default_entries(entries),
            (std::vector<std::pair<std::string, std::string>>{{"value", "87%"},
                                                              {"label", "of viewers stay"}}));
  EXPECT_TRUE(vx_jobs::graphics::default_entries({}).empty());
}

}  // namespace graphic_words_test
