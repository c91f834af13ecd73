// Text helpers over UTF-8.

#include <gtest/gtest.h>

#include "vx_jobs/text.hpp"

namespace text_test {

using namespace vx_jobs::text;

TEST(Text, WhiteSpaceAndCharacters) {
  EXPECT_EQ(trim("\xE2\x80\x83 a b\t\n"), "a b");
  EXPECT_EQ(trim_start("  .x "), ".x ");
  EXPECT_EQ(trim("   "), "");
  auto pieces = split_white(" two\n\twords\xC2\xA0here ");
  EXPECT_EQ(pieces, (std::vector<std::string_view>{"two", "words", "here"}));
  EXPECT_EQ(char_count("caf\xC3\xA9"), 4u);
  EXPECT_EQ(first_chars("caf\xC3\xA9s", 4), "caf\xC3\xA9");
  EXPECT_EQ(to_valid_utf8("a\xFF"
                          "b\xC3"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  EXPECT_EQ(to_valid_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate
  EXPECT_TRUE(is_control(0x85));
  EXPECT_FALSE(is_control(0xA0));
}

TEST(Text, WordFilters) {
  struct Case {
    std::string (*filter)(std::string_view);
    std::string_view in;
    std::string_view out;
  };
  const Case cases[] = {
      {word_chars_money, "It's $5.99!", "It's$599"},
      {word_chars_apostrophe, "It's $5.99!", "It's599"},
      {word_chars, "It's $5.99!", "Its599"},
      {digits_only, "12:05", "1205"},
      // Letters of any script and the superscript two pass; the degree and
      // euro signs do not, nor do other scripts' digits for digits_only.
      {word_chars, "\xC3\xA9\xC3\x9F\xE6\x97\xA5\xC2\xB2\xC2\xB0\xE2\x82\xAC",
       "\xC3\xA9\xC3\x9F\xE6\x97\xA5\xC2\xB2"},
      {digits_only,
       "\xD9\xA3"
       "3",
       "3"},
      {capitalised,
       "\xC3\x9F"
       "a",
       "SSa"},
      {capitalised, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.filter(c.in), c.out) << c.in;
  EXPECT_EQ(first_chars("na\xC3\xAFve", 3), "na\xC3\xAF");
}

}  // namespace text_test
