// Spoken numbers written as digits: each case a sentence as a recogniser
// writes it and the words it turns into.

#include <gtest/gtest.h>

#include <sstream>

#include "vx_jobs/numbers.hpp"

namespace spoken_numbers_test {

using vx_jobs::numbers::Digits;
using vx_jobs::numbers::Tok;

// The sentence with every rewrite put in place of its words, "|" between
// the words, so a case reads as what the captions show.
std::string shown(std::string_view sentence) {
  std::vector<std::string> words;
  std::istringstream in{std::string(sentence)};
  for (std::string w; in >> w;) words.push_back(w);
  std::vector<Tok> tokens;
  for (const auto& w : words) tokens.push_back(Tok::of(w));
  const auto rewrites = vx_jobs::numbers::digits(tokens);
  std::string out;
  std::size_t i = 0;
  for (const Digits& d : rewrites) {
    EXPECT_GE(d.start, i);
    EXPECT_GE(d.count, 1u);
    for (; i < d.start; ++i) out += tokens[i].text + "|";
    out += d.text + "|";
    i = d.start + d.count;
  }
  for (; i < tokens.size(); ++i) out += tokens[i].text + "|";
  if (!out.empty()) out.pop_back();
  return out;
}

TEST(SpokenNumbers, WrittenAsDigits) {
  const struct {
    std::string_view said;
    std::string_view shown;
  } cases[] = {
      {"twenty five thousand people", "25,000|people"},
      {"twenty, five", "20|five"},
      {"the third time", "the|third|time"},
      {"the eleventh hour", "the|11th|hour"},
      {"twenty first century", "21st|century"},
      {"one hundred thirteenth", "113th"},
      {"two thirty PM", "2:30 PM"},
      {"meet at two thirty", "meet|at|2:30"},
      {"two thirty", "two|30"},
      {"12 pm", "12 PM"},
      {"seven p.m.", "7 PM"},
      {"two ninety five pm", "2:95 PM"},
      {"seven o'clock", "7|o'clock"},
      {"nineteen ninety five", "1995"},
      {"twenty oh five", "2005"},
      {"twenty twenty two", "2022"},
      {"eleven eleven", "1111"},
      {"twenty twenty dollars", "20|$20"},
      {"fifty k", "50K"},
      {"ten per cent", "10%"},
      {"five percent", "5%"},
      {"25 percent", "25%"},
      {"twenty dollars and fifty cents", "$20.50"},
      {"two point five million", "2.5 million"},
      {"three million views", "3 million|views"},
      {"two billion", "2 billion"},
      {"two billion three million", "2003 million"},
      {"two billion three million and five", "2,003,000,005"},
      {"one hundred and five", "105"},
      {"two thousand and five", "2005"},
      {"twenty five hundred", "2500"},
      {"a hundred people", "100|people"},
      {"a dog", "a|dog"},
      {"we sold twenty-five units", "we|sold|25|units"},
      {"a forty-two-year-old man", "a|forty-two-year-old|man"},
      {"nine lives", "nine|lives"},
      {"ten", "10"},
      {"I have 25 cats", "i|have|25|cats"},
      {"1234567890 views", "1234567890|views"},
      {"five thousand million", "5000|million"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.said), c.shown) << c.said;
}

}  // namespace spoken_numbers_test
