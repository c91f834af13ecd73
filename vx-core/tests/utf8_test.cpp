// The one UTF-8 reader: what is well-formed, where ill-formed text stops,
// and what the repairs, counts and trims make of it.

#include <gtest/gtest.h>

#include <string>

#include "vx_core/utf8.hpp"

namespace utf8_test {

namespace utf8 = vx_core::utf8;

TEST(Utf8, SequencesAtTheFront) {
  struct Case {
    std::string name;
    std::string bytes;
    std::size_t len;   // 0: ill-formed
    std::size_t stop;  // where it stops when ill-formed
    char32_t c;        // what decode gives
  } cases[] = {
      {"ascii", "A", 1, 0, U'A'},
      {"two bytes", "\xC3\xA9", 2, 0, U'\u00E9'},
      {"smallest two bytes", "\xC2\x80", 2, 0, U'\u0080'},
      {"three bytes", "\xE2\x80\x83", 3, 0, U'\u2003'},
      {"last before surrogates", "\xED\x9F\xBF", 3, 0, U'\uD7FF'},
      {"first after surrogates", "\xEE\x80\x80", 3, 0, U'\uE000'},
      {"four bytes", "\xF0\x9F\x98\x80", 4, 0, U'\U0001F600'},
      {"largest", "\xF4\x8F\xBF\xBF", 4, 0, U'\U0010FFFF'},
      {"overlong two bytes", "\xC0\xAF", 0, 0, 0xFFFD},
      {"overlong C1", "\xC1\xBF", 0, 0, 0xFFFD},
      {"overlong three bytes", "\xE0\x9F\xBF", 0, 1, 0xFFFD},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", 0, 1, 0xFFFD},
      {"surrogate", "\xED\xA0\x80", 0, 1, 0xFFFD},
      {"last surrogate", "\xED\xBF\xBF", 0, 1, 0xFFFD},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 1, 0xFFFD},
      {"lead beyond F4", "\xF5\x80\x80\x80", 0, 0, 0xFFFD},
      {"lone continuation", "\x80", 0, 0, 0xFFFD},
      {"truncated two bytes", "\xC3", 0, 1, 0xFFFD},
      {"truncated four bytes", "\xF0\x9F\x98", 0, 3, 0xFFFD},
      {"broken third byte", "\xE2\x80\x41", 0, 2, 0xFFFD},
      {"empty", "", 0, 0, 0},
  };
  for (const auto& c : cases) {
    std::size_t stop = 99;
    EXPECT_EQ(utf8::sequence(c.bytes, &stop), c.len) << c.name;
    if (c.len == 0) {
      EXPECT_EQ(stop, c.stop) << c.name;
    }
    EXPECT_EQ(utf8::valid(c.bytes), c.len != 0 || c.bytes.empty()) << c.name;
    if (c.bytes.empty()) continue;
    auto d = utf8::decode(c.bytes);
    EXPECT_EQ(d.c, c.c) << c.name;
    EXPECT_EQ(d.len, c.len ? c.len : 1) << c.name;
    if (c.len) {
      std::string back;
      utf8::append(back, d.c);
      EXPECT_EQ(back, c.bytes) << c.name;
    }
  }
}

TEST(Utf8, WholeTexts) {
  const std::string mark = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes;
    bool valid;
    std::string each_byte;
    std::string each_piece;
    std::size_t count;
  } cases[] = {
      {"plain ascii text, long enough for the fast path", true,
       "plain ascii text, long enough for the fast path",
       "plain ascii text, long enough for the fast path", 47},
      {"na\xC3\xAFve \xF0\x9F\x98\x80", true, "na\xC3\xAFve \xF0\x9F\x98\x80",
       "na\xC3\xAFve \xF0\x9F\x98\x80", 7},
      {"ab\xE2\x80z", false, "ab" + mark + mark + "z", "ab" + mark + "z", 5},
      {"12345678\xF0\x9F\x98", false, "12345678" + mark + mark + mark, "12345678" + mark, 11},
      {"\xC0\xAF!", false, mark + mark + "!", mark + mark + "!", 3},
      {"\xED\xA0\x80", false, mark + mark + mark, mark + mark + mark, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::valid(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(utf8::repaired(c.bytes, utf8::Repair::EachByte), c.each_byte) << c.bytes;
    EXPECT_EQ(utf8::repaired(c.bytes, utf8::Repair::EachPiece), c.each_piece) << c.bytes;
    EXPECT_EQ(utf8::count(c.bytes), c.count) << c.bytes;
  }
  EXPECT_EQ(utf8::prefix("a\xC3\xA9\xF0\x9F\x98\x80z", 3), 7u);
  EXPECT_EQ(utf8::prefix("a\xC3\xA9", 10), 3u);
}

TEST(Utf8, TrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {" \t\n x y \r\n", "x y"},
      {"\xC2\xA0\xE3\x80\x80word\xE2\x80\x83\xC2\x85", "word"},  // NBSP, ideographic, em, NEL
      {"\xE2\x80\x8Bword\xE2\x80\x8B", "\xE2\x80\x8Bword\xE2\x80\x8B"},  // zero width: not space
      {"\xC0\xA0word\xC0\xA0", "\xC0\xA0word\xC0\xA0"},  // an overlong space is no space
      {"word\x80\xC2\xA0", "word\x80"},
      {" \xA0", "\xA0"},
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8::trim(c.in), c.want) << c.in;
  EXPECT_EQ(utf8::trim_start(" \xE2\x80\x83x "), "x ");
}

}  // namespace utf8_test
