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

}  // namespace text_test
