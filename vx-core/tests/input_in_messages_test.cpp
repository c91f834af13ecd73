// Reading errors quote the offending key, name or string, but never more
// than its first 200 characters: a huge key must not make a huge message.

#include <gtest/gtest.h>

#include <string>

#include "sample_records.hpp"
#include "vx_core/args.hpp"
#include "vx_core/json.hpp"
#include "vx_core/rational.hpp"

namespace input_in_messages_test {

std::string repeat(std::string_view piece, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += piece;
  return s;
}

template <class T>
std::string text_error(const std::string& text) {
  auto r = vx_core::json::parse_json_bytes<T>(text);
  return r ? "ok" : r.error().message;
}

template <class T>
std::string value_error(const std::string& text) {
  auto v = vx_core::json::parse(text);
  if (!v) return "unparsed: " + v.error().text();
  auto r = vx_core::json::from_value<T>(*v);
  return r ? "ok" : r.error().message;
}

const std::string kLongKey = repeat("k", 100'000);
const std::string kKey200 = repeat("k", 200);
// Two-byte characters: the cut counts characters, not bytes.
const std::string kAccents = repeat("\xC3\xA9", 300);
const std::string kAccents200 = repeat("\xC3\xA9", 200);
// The 200th character is four bytes long and stays whole.
const std::string kEmojiAt200 = repeat("a", 199) + "\xF0\x9F\x98\x80" + repeat("b", 50);
const std::string kQuotes = repeat("\\\"", 250);  // 250 quotation marks, escaped in JSON

TEST(InputInMessages, LongInputIsCutAfterTwoHundredCharacters) {
  struct Case {
    std::string name;
    std::string got;
    std::string want;
  } cases[] = {
      {"short key unchanged", text_error<sample::At>(R"({"x":1,"y":2,"zz":3})"),
       "unknown field `zz`, expected `x` or `y`"},
      {"long key, text", text_error<sample::At>(R"({"x":1,"y":2,")" + kLongKey + R"(":3})"),
       "unknown field `" + kKey200 + "…`, expected `x` or `y`"},
      {"long key, value tree", value_error<sample::At>(R"({")" + kLongKey + R"(":3})"),
       "unknown field `" + kKey200 + "…`, expected `x` or `y`"},
      {"exactly 200 characters unchanged", text_error<sample::At>(R"({")" + kKey200 + R"(":3})"),
       "unknown field `" + kKey200 + "`, expected `x` or `y`"},
      {"short enumeration name unchanged", text_error<sample::Slot>(R"({"strength":"loud"})"),
       "unknown variant `loud`, expected one of `subtle`, `normal`, `punchy`"},
      {"long enumeration name", text_error<sample::Slot>(R"({"strength":")" + kAccents + R"("})"),
       "unknown variant `" + kAccents200 + "…`, expected one of `subtle`, `normal`, `punchy`"},
      {"long operation tag", value_error<sample::Op>(R"({"op":")" + kLongKey + R"("})"),
       "unknown variant `" + kKey200 + "…`, expected one of `set`, `undo`, `redo`"},
      {"short string in a type error unchanged", text_error<sample::At>(R"({"x":"1,2","y":1})"),
       "invalid type: string \"1,2\", expected f64"},
      {"long string in a type error", text_error<sample::At>(R"({"x":")" + kEmojiAt200 + R"("})"),
       "invalid type: string \"" + kEmojiAt200.substr(0, 203) + "…\", expected f64"},
      {"escapes apply to the kept characters",
       value_error<sample::At>(R"({"x":")" + kQuotes + R"(","y":1})"),
       "invalid type: string \"" + repeat("\\\"", 200) + "…\", expected f64"},
      {"long rational", text_error<sample::Timing>(R"({"fps":")" + kLongKey + R"("})"),
       "invalid rational \"" + kKey200 + "…\": expected \"num/den\" or an integer"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(InputInMessages, CommandArgumentsAreCutToo) {
  using vx_core::args::Call;
  vx_core::json::Object body;
  body["channel"] = vx_core::json::Value(kLongKey);
  vx_core::json::Value v(std::move(body));
  auto r = vx_core::args::read_arg<vx_core::args::Channel>(Call("listen", v), "channel");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "invalid args `channel` for command `listen`: invalid channel value `" +
                           kKey200 + "…`, expected a string in the `__CHANNEL__:ID` format");
}

}  // namespace input_in_messages_test
